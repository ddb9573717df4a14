// Running the built programs on POSIX hosts: fork and exec, in the setup a
// test asks for (a file-size limit, another user and groups, closed
// descriptors, ignored signals, a reader that goes away, a kill). In a
// build for another machine the programs start through its emulator, given
// as PROGRAM_EMULATOR: the command and its arguments, one to a line.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "common/testing/scratch_board.h"

namespace bbs::testing {

namespace {

namespace fs = std::filesystem;

bool switchesUser(const RunOptions& options) {
  return options.userId && *options.userId != ::geteuid();
}

// Copies of the programs in a folder every user may enter, one per
// program for the test process, removed when it ends.
class ReachableCopies {
 public:
  ~ReachableCopies() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The copy of `program`, made on first use; empty with `*why` set when it
  // cannot be made.
  std::string copyOf(const std::string& program, std::string* why) {
    if (auto known = copies_.find(program); known != copies_.end()) {
      return known->second;
    }
    if (folder_.empty()) {
      std::string pattern = "/tmp/board-programs-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr ||
          ::chmod(pattern.c_str(), 0755) != 0) {
        *why = "cannot make a folder for the programs under /tmp";
        return "";
      }
      folder_ = pattern;
    }
    const std::string copy =
        folder_ + "/" + fs::path(program).filename().string();
    std::error_code error;
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0) {
      *why = "cannot copy " + program + " to " + copy;
      return "";
    }
    copies_[program] = copy;
    return copy;
  }

 private:
  std::string folder_;
  std::map<std::string, std::string> copies_;
};

ReachableCopies& reachableCopies() {
  static ReachableCopies copies;
  return copies;
}

// The program to execute for `options`: the program itself, or its copy
// where the user it runs as can reach it. Empty with `*why` set when the
// host cannot run it so.
std::string programToRun(const std::string& program, const RunOptions& options,
                         std::string* why) {
  const bool changesGroups =
      options.groupId || !options.supplementaryGroups.empty();
  if ((switchesUser(options) || changesGroups) && ::geteuid() != 0) {
    *why = "only root may run a program as another user or group";
    return "";
  }
  if (changesGroups && !options.userId) {
    *why = "groups are given together with a user";
    return "";
  }
  for (int descriptor : options.closedDescriptors) {
    if (descriptor < 0 || descriptor > 2) {
      *why = "only standard descriptors 0, 1 and 2 can be closed";
      return "";
    }
  }
  if (!switchesUser(options)) return program;
  return reachableCopies().copyOf(program, why);
}

// In the child: becomes the user and groups of `options`; false on failure.
bool becomeUser(const RunOptions& options) {
  if (!options.userId || ::geteuid() != 0) return true;
  const passwd* user = ::getpwuid(*options.userId);
  const gid_t groupId = options.groupId   ? *options.groupId
                        : user != nullptr ? user->pw_gid
                                          : *options.userId;
  const std::vector<gid_t> groups(options.supplementaryGroups.begin(),
                                  options.supplementaryGroups.end());
  return ::setgroups(groups.size(), groups.data()) == 0 &&
         ::setgid(groupId) == 0 && ::setuid(*options.userId) == 0;
}

// The command line that starts `executable` with `arguments`: through the
// emulator of a build for another machine, else directly.
std::vector<std::string> commandLine(
    const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
#ifdef PROGRAM_EMULATOR
  const std::string emulator = PROGRAM_EMULATOR;
  for (size_t start = 0; start < emulator.size();) {
    size_t end = emulator.find('\n', start);
    if (end == std::string::npos) end = emulator.size();
    if (end > start) command.push_back(emulator.substr(start, end - start));
    start = end + 1;
  }
#endif
  command.push_back(executable);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

using Clock = std::chrono::steady_clock;

// Reads the child's output until it ends or `options.closeOutputAfterLines`
// lines arrived; kills the child on the way once `*killAt` is reached, and
// then forgets the time.
void readOutput(int readEnd, pid_t child, const RunOptions& options,
                std::optional<Clock::time_point>* killAt, std::string* output) {
  char buffer[4096];
  for (;;) {
    int timeoutMilliseconds = -1;
    if (*killAt) {
      const int64_t left =
          std::chrono::duration_cast<std::chrono::microseconds>(**killAt -
                                                                Clock::now())
              .count();
      if (left <= 0) {
        ::kill(child, options.killSignal.value_or(SIGKILL));
        killAt->reset();
      } else {
        timeoutMilliseconds = static_cast<int>((left + 999) / 1000);
      }
    }
    pollfd ready{readEnd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) continue;  // time to kill
    const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    output->append(buffer, static_cast<size_t>(n));
    if (!options.closeOutputAfterLines) continue;
    size_t end = 0;
    size_t line = 0;
    while (line < *options.closeOutputAfterLines &&
           (end = output->find('\n', end)) != std::string::npos) {
      ++end;
      ++line;
    }
    if (line == *options.closeOutputAfterLines) {
      output->resize(end);
      return;
    }
  }
}

// Waits for the child to end; sends it `killSignal` at `killAt` if it has
// not ended by then. Gives its wait status.
int waitForChild(pid_t child, std::optional<Clock::time_point> killAt,
                 int killSignal) {
  int status = 0;
  while (killAt) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return status;
    if (Clock::now() >= *killAt) {
      ::kill(child, killSignal);
      break;
    }
    ::usleep(200);
  }
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A file for the program's standard error, already unlinked.
int anonymousFile() {
  std::string pattern = "/tmp/board-errors-XXXXXX";
  const int file = ::mkstemp(pattern.data());
  if (file < 0) throw std::runtime_error("cannot make " + pattern);
  ::unlink(pattern.c_str());
  return file;
}

std::string contentsOf(int file) {
  std::string contents;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::pread(file, buffer, sizeof buffer,
                      static_cast<off_t>(contents.size()))) > 0) {
    contents.append(buffer, static_cast<size_t>(n));
  }
  return contents;
}

// A new pseudo-terminal: its controlling side, and in `*name` the path the
// program opens as its terminal.
int openTerminal(std::string* name) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  *name = ::ptsname(terminal);
  return terminal;
}

}  // namespace

std::string whyCannotRun(const std::string& program,
                         const RunOptions& options) {
  std::string why;
  programToRun(program, options, &why);
  return why;
}

ProgramRun runProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& directory, RunOptions options) {
  std::string why;
  const std::string executable = programToRun(program, options, &why);
  if (executable.empty()) throw std::runtime_error(why);
  const bool capture =
      std::find(options.closedDescriptors.begin(),
                options.closedDescriptors.end(),
                STDOUT_FILENO) == options.closedDescriptors.end();
  const std::vector<std::string> command = commandLine(executable, arguments);
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  const int errorFile = options.captureError ? anonymousFile() : -1;
  std::string terminalName;
  const int terminal = options.terminal ? openTerminal(&terminalName) : -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (options.terminal) {
      // A session of its own, whose controlling terminal this one becomes.
      ::setsid();
      const int screen = ::open(terminalName.c_str(), O_RDWR);
      if (screen < 0) ::_exit(124);
      termios settings{};
      ::tcgetattr(screen, &settings);
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as sent
      ::tcsetattr(screen, TCSANOW, &settings);
      ::dup2(screen, STDOUT_FILENO);
      ::dup2(screen, STDERR_FILENO);
      ::close(screen);
      ::close(terminal);
    } else {
      ::dup2(pipeEnds[1], STDOUT_FILENO);
      if (options.errorToOutput) ::dup2(pipeEnds[1], STDERR_FILENO);
    }
    if (errorFile >= 0) {
      ::dup2(errorFile, STDERR_FILENO);
      ::close(errorFile);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (!becomeUser(options)) ::_exit(125);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::setenv("PWD", options.pwd.value_or(directory).c_str(), 1);
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (int signalNumber : options.ignoredSignals) {
      ::signal(signalNumber, SIG_IGN);
    }
    for (int descriptor : options.closedDescriptors) ::close(descriptor);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::optional<Clock::time_point> killAt;
  if (options.killAfterMicroseconds) {
    killAt = Clock::now() +
             std::chrono::microseconds(*options.killAfterMicroseconds);
  }
  std::string output;
  if (terminal >= 0) {
    ::close(pipeEnds[0]);
    // Ends with an input/output error once the program closed its side.
    readOutput(terminal, child, options, &killAt, &output);
    ::close(terminal);
  } else {
    readOutput(pipeEnds[0], child, options, &killAt, &output);
    ::close(pipeEnds[0]);
  }
  const int status =
      waitForChild(child, killAt, options.killSignal.value_or(SIGKILL));
  ProgramRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (capture) run.output = output;
  run.outputAsSent = run.output;
  if (errorFile >= 0) {
    run.errorOutput = contentsOf(errorFile);
    ::close(errorFile);
  }
  return run;
}

std::string hostLineEnd() { return "\n"; }

std::optional<unsigned> unprivilegedUser() {
  if (::geteuid() != 0) return ::geteuid();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return nobody->pw_uid;
}

std::string whyNoFileSizeLimit() { return ""; }

void setVariable(const std::string& name,
                 const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace bbs::testing
