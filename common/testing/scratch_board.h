// Test helpers shared by the board-file, purge and bulletin tests: scratch
// board directories on the real disk, a faked host around them, and a
// runner for the built programs.
#ifndef COMMON_TESTING_SCRATCH_BOARD_H_
#define COMMON_TESTING_SCRATCH_BOARD_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/board/status_record.h"
#include "common/host/env.h"
#include "common/host/env_wrapper.h"
#include "common/host/file_replacement.h"
#include "common/host/testing/memory_terminal.h"

namespace bbs::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes, read-only directories included.
// Every user may enter and read it (mode 0755 whatever the umask), and on
// POSIX hosts it lies under a temporary directory every user can reach (else
// under /tmp), so that programs run as another user find the board. Its
// name fits DOS, so that its DOS name is its own.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }
  // `relative` inside the directory.
  std::string operator/(const std::string& relative) const {
    return path_ + "/" + relative;
  }

 private:
  std::string path_;
};

// Paths are UTF-8 on every host.
void makeDirectories(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Writes `record` over record `index` (of record.size() bytes) of the file
// at `path`, in place, extending the file when it lies past the end.
void writeRecordAt(const std::string& path, uint64_t index,
                   const std::string& record);
std::string readFile(const std::string& path);
// Names in a directory, sorted.
std::vector<std::string> directoryNames(const std::string& path);

// The DOS path, such as C:\USERS\ROOT\TEMP\BOARD-~1\TG, that host folder
// `hostPath` has on a drive C: that is its host's root, each name as DOSBox
// names it in its folder.
std::string dosPathFromHostRoot(const std::string& hostPath);

// Every regular file below directory `root`, by path relative to it, with
// its bytes. Symbolic links to files count as the files they name.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& root);

// Bytes from a list of byte values, for fixtures built at raw offsets.
std::string bytes(std::initializer_list<int> values);

// A host whose files are the real ones but whose date, current directory,
// drives, pauses and replacement failures are the test's (its terminal is a
// MemoryTerminal).
class FakeEnv : public EnvWrapper {
 public:
  explicit FakeEnv(std::string currentDirectory)
      : EnvWrapper(Env::Default()),
        currentDirectory_(std::move(currentDirectory)) {}

  Date date{1993, 3, 7};
  std::vector<DriveSpace> drives;
  int64_t pausedMicroseconds = 0;
  // What reached the disk, in order: "sync USER.LST" when a file opened in
  // place is flushed, "replace NAMES.LST" when new content is made beside
  // it, "put in place NAMES.LST" when that is renamed over the old file.
  std::vector<std::string> events;
  // From the n-th replacement on, counting from 0 = the next one, writing
  // the new file fails as on a full disk; or, with `atFlush`, the writing
  // succeeds and flushing it fails, as on a disk that finds itself full
  // only then.
  void failReplacementsFrom(int n, bool atFlush = false) {
    prepared_ = 0;
    failPrepareFrom_ = n;
    failAtFlush_ = atFlush;
  }
  void stopFailing() { failPrepareFrom_.reset(); }
  // Each new content made beside a file counts as one replacement.
  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override;
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override;

  // The test process never changes its identity.
  bool settleBoardAccount(std::string*) override { return true; }
  Date today() override { return date; }
  std::string currentDirectory() override { return currentDirectory_; }
  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override;
  void holdInterrupts(bool) override {}
  std::optional<DriveSpace> driveSpace(int driveNumber) override;
  // Only the variables of `environment` are set.
  std::optional<std::string> environmentVariable(
      const std::string& name) override;
  std::map<std::string, std::string> environment;
  void pause(int64_t microseconds) override {
    pausedMicroseconds += microseconds;
  }
  // How often each folder was read from the host, by host path.
  std::map<std::string, int> folderReadings;
  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override {
    ++folderReadings[hostPath];
    return EnvWrapper::forEachEntry(hostPath, visit);
  }

 private:
  std::string currentDirectory_;
  int prepared_ = 0;
  std::optional<int> failPrepareFrom_;
  bool failAtFlush_ = false;
};

// Replaces the status file at DOS path `path` (in the current directory
// unless it names another) with `record`, as the programs replace a board
// file (replacement.h); a folder that cannot be found is a stop at
// "create STATUS.DAT".
Outcome writeStatus(Env& env, const std::string& path,
                    const StatusRecord& record);

// Replaces the file at `path` with `contents` through the host's own
// services, prepare and commit at once.
Outcome replaceFile(const std::string& path, const std::string& contents);

// Splits `text` into lines at "\n".
std::vector<std::string> lines(const std::string& text);

struct ProgramRun {
  int exitStatus = -1;       // -1 when a signal ended the program
  int signal = 0;            // the signal that ended it, 0 when it exited
  std::string output;        // standard output, lines ending in "\n"
  std::string outputAsSent;  // standard output with the host's line ends
  // Standard error, lines ending in "\n", when RunOptions::captureError
  // asked for it.
  std::string errorOutput;
};

// The line end of redirected output on this host: "\r\n" on Windows.
std::string hostLineEnd();

// How a program is started: the setups a sysop's nightly event, shell or
// emulator may give it. Everything but fileSizeLimit, userId and captureError
// is POSIX only; whyCannotRun() tells whether this host can give what a test
// asks.
struct RunOptions {
  // Files the program writes may grow to at most this many bytes, as on a
  // disk that fills up.
  std::optional<uint64_t> fileSizeLimit = std::nullopt;
  // Run as this user rather than as the test's own, with the user's own
  // primary group and no supplementary groups unless given below. Switching
  // to a user other than the test's own needs root; the program is then run
  // from a copy that user can reach (the build tree may lie in a folder only
  // root may enter).
  std::optional<unsigned> userId = std::nullopt;
  // With userId: this primary group instead of the user's own, and these
  // supplementary groups, as for a sysop in the board's group.
  std::optional<unsigned> groupId = std::nullopt;
  std::vector<unsigned> supplementaryGroups = {};
  // Standard descriptors (0, 1, 2) closed before the program starts, as a
  // careless event scheduler may leave them. With 1 closed nothing is
  // captured.
  std::vector<int> closedDescriptors = {};
  // $PWD as the program finds it, instead of `directory`: a stale one, left
  // by a parent that changed directory without telling, names another
  // folder.
  std::optional<std::string> pwd = std::nullopt;
  // Signals the program starts with ignored, as under nohup (SIGHUP).
  std::vector<int> ignoredSignals = {};
  // Stop reading standard output after this many lines and close the pipe,
  // as `| head -3` does; `output` holds only those lines.
  std::optional<size_t> closeOutputAfterLines = std::nullopt;
  // Kill the program this many microseconds after it started, unless it
  // ended before: with SIGKILL, or with `killSignal` when one is given (a
  // hang-up, an interrupt).
  std::optional<int64_t> killAfterMicroseconds = std::nullopt;
  std::optional<int> killSignal = std::nullopt;
  // Standard error captured into ProgramRun::errorOutput, apart from
  // standard output, as cron keeps it to mail; else it is the test's own.
  bool captureError = false;
  // Standard error into the same pipe as standard output, as `2>&1` sends
  // it; `output` then holds both.
  bool errorToOutput = false;
  // Standard output, and standard error unless captured, on one
  // pseudo-terminal, as in a sysop's shell (POSIX only); `output` then holds
  // what the terminal received, byte for byte.
  bool terminal = false;
};

// Runs `program` with `arguments` in directory `directory`, standard output
// captured through a pipe. On POSIX hosts the program finds `directory` in
// $PWD as well, as after a shell's cd, so a path through a symbolic link is
// the logical current directory. Throws when the host cannot give
// `options` (see whyCannotRun).
ProgramRun runProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& directory, RunOptions options = {});

// Why this host cannot run `program` with `options` (for GTEST_SKIP); empty
// when it can.
std::string whyCannotRun(const std::string& program, const RunOptions& options);

// The user to run programs as so that file permissions apply: the test's
// own when it is not root, else "nobody". Empty when root cannot switch or
// the host has no such thing.
std::optional<unsigned> unprivilegedUser();

// Why this host cannot limit the size of the files a program writes, as on
// a full disk; empty when it can.
std::string whyNoFileSizeLimit();

// Sets environment variable `name` for this process and the programs it
// runs, or removes it when `value` is empty; the old value comes back when
// the object goes.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sets or (with nothing) removes environment variable `name`.
void setVariable(const std::string& name,
                 const std::optional<std::string>& value);

}  // namespace bbs::testing

#endif  // COMMON_TESTING_SCRATCH_BOARD_H_
