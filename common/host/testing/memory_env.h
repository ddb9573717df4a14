// A host whose files live in memory: a board directory and its folders and
// files, today's date and drives, all the test's (its standard output is a
// MemoryTerminal's). For tests and fuzzing that need the board files' bytes
// but nothing of a real disk, at memory speed.
#ifndef COMMON_HOST_TESTING_MEMORY_ENV_H_
#define COMMON_HOST_TESTING_MEMORY_ENV_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/host/env.h"

namespace bbs::testing {

class MemoryEnv : public Env {
 public:
  // A host whose current directory is `boardDirectory` (a host path), which
  // exists with every folder above it.
  explicit MemoryEnv(std::string boardDirectory);

  // The host path of `relative` ("DATA/USER.LST") in the board directory.
  std::string pathOf(const std::string& relative) const;
  // Makes the folder at host path `path` and every folder above it.
  void makeDirectories(const std::string& path);
  // Sets the bytes of the file at host path `path`; its folder must exist.
  void writeFile(const std::string& path, const std::string& bytes);
  // The bytes of the file at `path`, or nothing.
  const std::string* file(const std::string& path) const;
  // Shortens the file at `path` to `size` bytes, as another program would:
  // files open on it see the shorter file at once.
  void truncateFile(const std::string& path, size_t size);
  // Called before every store through a shared map of a file, with the
  // file's path: a test's chance to act as another program would at that
  // moment.
  std::function<void(const std::string& path)> beforeMappedStore;
  // Folders in which no new file may be made (a full directory, a share
  // that refuses it); files already there may still be replaced.
  std::set<std::string> foldersTakingNoNewFile;

  Date date{1993, 3, 7};
  std::vector<DriveSpace> drives;
  // Flushes to disk of files opened in place, in order, by file path.
  std::vector<std::string> syncs;

  bool settleBoardAccount(std::string*) override { return true; }
  Date today() override { return date; }
  std::string currentDirectory() override { return boardDirectory_; }
  EntryKind entryKind(const std::string& hostPath) override;
  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override;
  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    return open(hostPath, true, file);
  }
  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    return open(hostPath, false, file);
  }
  // Memory holds no links, and every file belongs to the running account.
  Outcome fileFacts(const std::string& hostPath, FollowLinks follow,
                    FileFacts* facts) override;
  std::string finalTarget(const std::string& hostPath) override {
    return hostPath;
  }
  std::string refusalForRoot(const std::string&) override { return ""; }
  bool folderTakesNewFiles(const std::string& hostPath) override {
    return foldersTakingNoNewFile.count(hostPath) == 0;
  }
  Outcome checkWritable(const std::string& hostPath) override;
  // Read-only files, and folders that take no new file, are not writable.
  Outcome lookWritable(const std::string& hostPath) override;
  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override;
  // Files opened before keep the bytes they had, as after a real rename.
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override;
  void syncFolder(const std::string&) override {}
  Outcome removeFile(const std::string& hostPath) override;
  // This host's runs: its own and those of `runningProcesses`.
  uint64_t processId() override { return ownProcessId; }
  bool processMayRun(uint64_t processId) override {
    return processId == ownProcessId || runningProcesses.count(processId) != 0;
  }
  // A number no other in-memory host has, so that one board's next run
  // finds an earlier one's new content left behind.
  uint64_t ownProcessId;
  std::set<uint64_t> runningProcesses;
  // Files that may be read but not written, as read-only ones.
  std::set<std::string> readOnlyFiles;
  // How long ago files were last written, in seconds (unlisted: just now).
  std::map<std::string, int64_t> secondsSinceWritten;
  // Locks as a host's are: any number shared or one exclusive per file.
  Outcome tryLock(const std::string& hostPath, LockMode mode,
                  std::unique_ptr<BoardLock>* lock) override;
  // Makes process `processId`, named `processName`, hold the file now at
  // `path` open, as an emulator holds a board's file: findFileHolders()
  // finds it through every open of that file, until the file is replaced.
  void holdOpen(const std::string& path, uint64_t processId,
                const std::string& processName);
  // Has `accounts` accounts' processes, which may write the file now at
  // `path`, out of this run's sight.
  void hideAccountsWriting(const std::string& path, uint64_t accounts);
  // The holders holdOpen() named, in the order named; of the accounts
  // hidden, the most hidden for any one of `files`.
  void findFileHolders(std::span<const HostFile* const> files,
                       FileHolders* found) override;
  void holdInterrupts(bool hold) override { interruptsHeld = hold; }
  bool interruptsHeld = false;
  std::optional<DriveSpace> driveSpace(int driveNumber) override;
  // Every folder is on the first of `drives`.
  std::optional<DriveSpace> folderSpace(const std::string& hostPath) override;
  // Memory holds no links.
  std::string realPath(const std::string& hostPath) override {
    return entryKind(hostPath) == EntryKind::kNone ? "" : hostPath;
  }
  // Only the variables of `environment` are set.
  std::optional<std::string> environmentVariable(
      const std::string& name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, std::string> environment;
  // Pauses only move the steady clock on.
  void pause(int64_t microseconds) override { clock += microseconds; }
  int64_t steadyMicroseconds() override { return clock; }
  int64_t clock = 0;

  // Programs run as `onRunProgram` makes them run, each with its arguments
  // kept in `programsRun` ("dosbox -conf a.conf"); without it, none can be
  // started.
  Env::ProgramEnd runProgram(
      const std::string& program,
      const std::vector<std::string>& arguments) override;
  std::function<Env::ProgramEnd(const std::string& program,
                                const std::vector<std::string>& arguments)>
      onRunProgram;
  std::vector<std::string> programsRun;
  // Stop requests come when the test sets `stopRequest`.
  void watchStopRequests() override { watchingStops = true; }
  bool stopRequested() override { return stopRequest; }
  bool watchingStops = false;
  bool stopRequest = false;
  std::string programFolder() override { return ownProgramFolder; }
  std::string ownProgramFolder = "/usr/bin/";
  bool runsAsSuperuser() override { return superuser; }
  bool superuser = false;

 private:
  Outcome open(const std::string& hostPath, bool forWriting,
               std::unique_ptr<HostFile>* file);

  const std::string boardDirectory_;
  // Every folder and file in the order it was made, which is the order a
  // folder lists them in, as on many real file systems.
  std::vector<std::string> madeInOrder_;
  std::set<std::string> directories_;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  struct Holding {
    std::shared_ptr<std::string> file;
    uint64_t processId = 0;
    std::string processName;
  };
  std::vector<Holding> holdings_;
  std::vector<std::pair<std::shared_ptr<std::string>, uint64_t>> hidden_;
  // Per locked file: the holders, -1 for an exclusive one.
  std::shared_ptr<std::map<std::string, int>> locks_ =
      std::make_shared<std::map<std::string, int>>();
};

}  // namespace bbs::testing

#endif  // COMMON_HOST_TESTING_MEMORY_ENV_H_
