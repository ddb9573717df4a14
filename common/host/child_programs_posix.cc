// Starting programs and passing stop signals on to them on POSIX hosts.
#include "common/host/child_programs_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bbs {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The last stop signal that came, 0 for none, and the program being waited
// for, 0 while there is none. Both are read by the signal handler.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t waitedProgram = 0;

static_assert(sizeof(pid_t) <= sizeof(sig_atomic_t),
              "a process number must fit where the signal handler reads it");

void onStopSignal(int signalNumber) {
  const int savedError = errno;
  stopSignal = signalNumber;
  const pid_t program = static_cast<pid_t>(waitedProgram);
  if (program > 0) ::kill(program, signalNumber);
  errno = savedError;
}

sigset_t stopSignalSet() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : kStopSignals) sigaddset(&signals, signalNumber);
  return signals;
}

}  // namespace

void watchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  action.sa_mask = stopSignalSet();
  for (int signalNumber : kStopSignals) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

bool stopSignalCame() { return stopSignal != 0; }

Env::ProgramEnd runChildProgram(const std::string& program,
                                const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The program starts with every signal as the host has it by default
  // (this run ignores broken pipes and file-size signals, and catches the
  // stop signals) and with the signal mask the run had. The stop signals
  // are held back until the program's number is known, so that one coming
  // meanwhile reaches it. Whether it could be started at all comes back
  // through a pipe that its start closes: an error number in it means it
  // could not (posix_spawn cannot tell that under every emulator).
  const int defaults[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};
  const sigset_t stops = stopSignalSet();
  sigset_t previous;
  int startReport[2];
  if (::pipe2(startReport, O_CLOEXEC) != 0) {
    return Env::ProgramEnd{false, std::strerror(errno), 0};
  }
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  const bool searched = program.find('/') == std::string::npos;
  const pid_t child = ::fork();
  if (child == 0) {
    for (int signalNumber : defaults) ::signal(signalNumber, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (searched) {
      ::execvp(argv[0], argv.data());
    } else {
      ::execv(argv[0], argv.data());
    }
    const int error = errno;
    // Nothing more can be done should the report itself fail.
    if (::write(startReport[1], &error, sizeof error) < 0) ::_exit(127);
    ::_exit(127);
  }
  ::close(startReport[1]);
  if (child < 0) {
    const int error = errno;
    ::close(startReport[0]);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return Env::ProgramEnd{false, std::strerror(error), 0};
  }
  int startError = 0;
  ssize_t got = 0;
  do {
    got = ::read(startReport[0], &startError, sizeof startError);
  } while (got < 0 && errno == EINTR);
  ::close(startReport[0]);
  if (got == static_cast<ssize_t>(sizeof startError)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return Env::ProgramEnd{false, std::strerror(startError), 0};
  }
  waitedProgram = static_cast<sig_atomic_t>(child);
  // A stop that came after the caller last looked, before the signals
  // were held back, is passed on now.
  if (const int signalNumber = stopSignal; signalNumber != 0) {
    ::kill(child, signalNumber);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  waitedProgram = 0;
  if (WIFSIGNALED(status)) {
    return Env::ProgramEnd{true, "", 128 + WTERMSIG(status)};
  }
  return Env::ProgramEnd{true, "", WEXITSTATUS(status)};
}

std::string ownProgramFolder() {
  std::string buffer(4096, '\0');
  const ssize_t length =
      ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  buffer.resize(static_cast<size_t>(length));
  const size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return "";
  return buffer.substr(0, slash + 1);
}

}  // namespace bbs
