// DOSBox started with fork and exec, headless through SDL's dummy drivers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/testing/dosbox_session.h"
#include "common/testing/scratch_board.h"

namespace bbs::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

// Tries each folder of PATH in turn and returns the first executable hit; an unset PATH is
// searched as /usr/bin:/bin.
std::string dosboxProgram() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" (13 characters) the first folder ends at 8 and the second starts at 9. No
  // further colon puts its end at 13, and start becomes 14, which ends the loop.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // Only absolute folders: DOSBox may be started in another one.
    const std::string program = folders.substr(start, end - start) + "/dosbox";
    if (program[0] == '/' && ::access(program.c_str(), X_OK) == 0) {
      return program;
    }
    start = end + 1;
  }
  return "";
}

DosboxSession::DosboxSession(const DosboxStart& start) {
  std::vector<std::string> words = {dosboxProgram()};
  for (const std::string& configuration : start.configurations) {
    words.push_back("-conf");
    words.push_back(configuration);
  }
  words.push_back("-noconsole");
  // The pointers lead into the strings of words, so words must be complete before they are taken
  // and must outlive execv. The null pointer ends the list.
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  const pid_t child = ::fork();
  if (child != 0) {
    processId_ = child;  // -1 when fork failed
    return;
  }
  // The log is opened before chdir, so a relative log path counts from the caller's folder, while
  // relative configuration paths are looked up by DOSBox in start.folder.
  const int log = ::open(start.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int nothing = ::open("/dev/null", O_RDONLY);
  if (log < 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(log, 1) < 0 ||
      ::dup2(log, 2) < 0 ||
      (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0)) {
    ::_exit(126);
  }
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::execv(arguments[0], arguments.data());
  ::_exit(127);
}

DosboxSession::~DosboxSession() { wait(0); }

// Once the process is reaped, processId_ is -1, so a later call returns the stored status and
// cannot signal a number the system has given to another process.
int DosboxSession::wait(int seconds) {
  if (processId_ <= 0) return exitStatus_;
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // Looking before the deadline is checked lets wait(0), as the destructor calls it, still
    // collect a process that has already ended; one that still runs is killed at once.
    const pid_t ended = ::waitpid(processId_, &status, WNOHANG);
    if (ended == processId_) break;
    if (ended < 0) {
      processId_ = -1;
      return exitStatus_;
    }
    if (Clock::now() >= giveUp) {
      ::kill(processId_, SIGKILL);
      ::waitpid(processId_, &status, 0);
      processId_ = -1;
      return exitStatus_;
    }
    std::this_thread::sleep_for(kLookEvery);
  }
  processId_ = -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

bool runDosbox(const DosboxStart& start) {
  return DosboxSession(start).wait() == 0;
}

std::string whyDosboxCannotRun(const std::string& scratch) {
  if (dosboxProgram().empty()) {
    return "no dosbox here (Debian: apt-get install dosbox)";
  }
  makeDirectories(scratch + "/probe");
  writeFile(scratch + "/probe.conf", "[autoexec]\nmount d \"" + scratch +
                                         "/probe\"\necho ok > d:\\PROBE.TXT\n"
                                         "exit\n");
  // Status 0 alone does not show that the mount worked, so the probe file must also hold the
  // echoed text; a missing file reads as empty and fails too.
  if (!runDosbox({{scratch + "/probe.conf"}, scratch + "/probe.log"}) ||
      readFile(scratch + "/probe/PROBE.TXT").find("ok") == std::string::npos) {
    return "dosbox does not start here headless: " +
           readFile(scratch + "/probe.log");
  }
  return "";
}

bool waitForFile(const std::string& path, int seconds) {
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(seconds);
  struct stat info {};
  while (::stat(path.c_str(), &info) != 0) {
    if (Clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(kLookEvery);
  }
  return true;
}

}  // namespace bbs::testing
