// The terminal on POSIX systems: standard output and error by descriptor.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/host/interrupt_signals_posix.h"
#include "common/host/terminal.h"
#include "common/host/write_all_posix.h"

namespace bbs {

namespace {

// What the interrupt handler writes, prepared before it can run: the handler
// may use nothing that needs a lock or memory.
constexpr size_t kInterruptTextCapacity = 256;
char interruptText[kInterruptTextCapacity];
volatile sig_atomic_t interruptTextLength = 0;

void onInterrupt(int signalNumber) {
  const int saved = errno;
  ssize_t ignored = ::write(STDOUT_FILENO, interruptText,
                            static_cast<size_t>(interruptTextLength));
  (void)ignored;
  errno = saved;
  // The handler was reset to the default action on entry: end as that
  // signal ends a program.
  ::raise(signalNumber);
}

class PosixTerminal : public Terminal {
 public:
  // A reader that went away only ends the output, never the run.
  PosixTerminal() { ::signal(SIGPIPE, SIG_IGN); }
  ~PosixTerminal() override { flushOutput(); }

  bool outputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

  void writeOutput(std::string_view bytes) override {
    if (outputBroken_) return;
    output_.append(bytes);
    if (output_.size() >= kOutputBufferSize) flushOutput();
  }

  void flushOutput() override {
    if (!outputBroken_ && !writeAll(STDOUT_FILENO, output_)) {
      outputBroken_ = true;
    }
    output_.clear();
  }

  bool errorIsSeparate() override {
    struct stat output {
    }, error{};
    if (::fstat(STDOUT_FILENO, &output) != 0 ||
        ::fstat(STDERR_FILENO, &error) != 0) {
      return true;
    }
    return output.st_dev != error.st_dev || output.st_ino != error.st_ino;
  }

  void writeError(std::string_view bytes) override {
    if (!errorBroken_ && !writeAll(STDERR_FILENO, bytes)) errorBroken_ = true;
  }

  void setInterruptText(std::string_view bytes) override {
    // The handler must never see the text half changed: hold the signals
    // back while it changes.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signalNumber : kInterruptSignals) {
      sigaddset(&interrupts, signalNumber);
    }
    ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
    const size_t length = std::min(bytes.size(), kInterruptTextCapacity);
    std::memcpy(interruptText, bytes.data(), length);
    interruptTextLength = static_cast<sig_atomic_t>(length);
    if (!handlersInstalled_) {
      handlersInstalled_ = true;
      for (int signalNumber : kInterruptSignals) {
        // A signal ignored at start (nohup, cron, a service manager) stays
        // ignored.
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN) {
          continue;
        }
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
      }
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  }

 private:
  static constexpr size_t kOutputBufferSize = 16 * 1024;

  std::string output_;
  bool outputBroken_ = false;
  bool errorBroken_ = false;
  bool handlersInstalled_ = false;
};

}  // namespace

Terminal* Terminal::Default() {
  static PosixTerminal terminal;
  return &terminal;
}

}  // namespace bbs
