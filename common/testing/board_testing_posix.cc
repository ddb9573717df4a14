// Running the built programs on POSIX hosts: fork and exec, with a
// file-size limit or another user when a test asks for one.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "common/testing/board_testing.h"

namespace bbs::testing {

// Runs the program in a forked child with standard output on a pipe, and returns once that output
// has ended and the child has been waited for. The child cannot throw to the caller, so its setup
// failures show up as exit statuses: 125 for the user switch, 126 for the directory, 127 for exec.
ProgramRun runProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& directory, RunOptions options) {
  unsigned groupId = 0;
  if (options.userId) {
    const passwd* user = ::getpwuid(*options.userId);
    groupId = user != nullptr ? user->pw_gid : *options.userId;
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // Supplementary groups, group, then user: after setuid the process may no longer change the
    // other two.
    if (options.userId && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(groupId) != 0 ||
         ::setuid(*options.userId) != 0)) {
      ::_exit(125);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // Ignoring the signal turns a write past the limit into an error the program can report.
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ProgramRun run;
  char buffer[4096];
  // An interrupted read is retried; 0 means that every write end is closed, including any the
  // program's own children inherited.
  for (;;) {
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // No line ends are converted here, so both fields hold the same bytes.
  run.outputAsSent = run.output;
  return run;
}

std::string hostLineEnd() { return "\n"; }

// Gives the current user unless that is root, then the account "nobody", or nothing where no such
// account exists.
std::optional<unsigned> unprivilegedUser() {
  if (::geteuid() != 0) return ::geteuid();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return nobody->pw_uid;
}

std::string whyNoFileSizeLimit() { return ""; }

}  // namespace bbs::testing
