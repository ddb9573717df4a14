/*
 * Supplies what the tests stand on: a temporary directory that removes itself, small helpers for
 * files and text, an environment that can fail on demand, and a way to run a built program and
 * collect its output. FakeEnv passes file operations to the default environment, so tests work on
 * real files, and steps in only to fail replacements from a chosen call onwards or to report
 * made-up drive space. Programs run in a forked child whose standard output is read through a
 * pipe.
 */
#include "common/testing/board_testing.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bbs::testing {

ScratchDirectory::ScratchDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "board-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so pattern must be writable and holds the
  // real directory name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The overload taking an error code is used so that a failed removal does not throw out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void makeDirectories(const std::string& path) {
  std::filesystem::create_directories(path);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string; fileExists tells the two cases apart.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool fileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Takes int values so that tests can list bytes above 127 without a cast for each.
std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) result.push_back(static_cast<char>(value));
  return result;
}

EntryKind FakeEnv::entryKind(const std::string& hostPath) {
  return Env::Default()->entryKind(hostPath);
}

std::vector<std::string> FakeEnv::listDirectory(const std::string& hostPath) {
  return Env::Default()->listDirectory(hostPath);
}

Outcome FakeEnv::openExisting(const std::string& hostPath,
                              std::unique_ptr<HostFile>* file) {
  return Env::Default()->openExisting(hostPath, file);
}

namespace {

// Stands in for a replacement that was really prepared but cannot be put in place. It owns the
// real one and destroys it uncommitted.
class FailingCommit : public PendingReplacement {
 public:
  explicit FailingCommit(std::unique_ptr<PendingReplacement> real)
      : real_(std::move(real)) {}
  // The location is left blank because replaceFilesInOrder sets "write" and the file's name on the
  // stop.
  Outcome commit() override { return Outcome::Stop(kWriteFailed, ""); }

 private:
  std::unique_ptr<PendingReplacement> real_;
};

}  // namespace

Outcome FakeEnv::prepareReplacement(
    const std::string& hostPath, std::string_view contents,
    std::unique_ptr<PendingReplacement>* pending) {
  // Counts every call over the life of this object, failed ones included. With a threshold of 1,
  // call 0 goes through and calls 1, 2 and on fail.
  const int index = prepared_++;
  if (failPrepareFrom_ && index >= *failPrepareFrom_) {
    return Outcome::Stop(kWriteFailed, "");
  }
  Outcome outcome =
      Env::Default()->prepareReplacement(hostPath, contents, pending);
  // A commit failure is planted only after a real preparation, so it strikes in the commit pass,
  // when earlier files may already be in place.
  if (outcome.ok() && failCommitFrom_ && index >= *failCommitFrom_) {
    *pending = std::make_unique<FailingCommit>(std::move(*pending));
  }
  return outcome;
}

std::optional<DriveSpace> FakeEnv::driveSpace(int driveNumber) {
  // Drive 3 is the first entry: with two entries, 3 and 4 map to 0 and 1, while 2 and 5 have no
  // space to report.
  const int index = driveNumber - 3;
  if (index < 0 || index >= static_cast<int>(drives.size())) {
    return std::nullopt;
  }
  return drives[static_cast<size_t>(index)];
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      result.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // Text after the last line feed counts as a line, but a final line feed adds no empty one:
  // "a\n\nb\n" gives "a", "" and "b".
  if (!line.empty()) result.push_back(line);
  return result;
}

ProgramRun runProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& directory, RunOptions options) {
  unsigned groupId = 0;
  if (options.userId) {
    const passwd* user = ::getpwuid(*options.userId);
    // A user without an account entry gets a group id equal to the user id.
    groupId = user != nullptr ? user->pw_gid : *options.userId;
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // The groups must change before the user, because setuid gives up the privilege they need.
    // Without root the option has no effect and the program runs as the current user.
    if (options.userId && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(groupId) != 0 ||
         ::setuid(*options.userId) != 0)) {
      ::_exit(125);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // With SIGXFSZ ignored, which lasts through exec, a write beyond the limit fails with an error
    // instead of killing the program, much as on a full disk.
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
  // The output is drained before waiting, since a child blocked on a full pipe would never exit.
  // The parent's own write end is closed by now, or the end of output would never arrive.
  for (;;) {
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A program ended by a signal has no exit status and is reported as -1.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::optional<unsigned> unprivilegedUser() {
  // Tests already running without root can use their own user; only root needs another account,
  // and there may be none.
  if (::geteuid() != 0) return ::geteuid();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return nobody->pw_uid;
}

}  // namespace bbs::testing
