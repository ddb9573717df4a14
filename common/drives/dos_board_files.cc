/*
 * Turns the DOS paths a board stores into host paths through resolveDosPath, then opens, locks or
 * cleans up what they lead to. A path that cannot be resolved is a stop when a file is opened, but
 * simply nothing to do when locking or clearing leftovers. The status record has to be read before
 * lockBoardAndClearLeftovers, which takes the data and bulletin directories from it. Nothing is
 * kept here between calls: the caller owns the opened file and the lock through its unique_ptr.
 */
#include "common/drives/dos_board_files.h"

#include <set>
#include <string>
#include <vector>

#include "common/board/board_files.h"
#include "common/board/text_field.h"
#include "common/host/file_replacement.h"
#include "common/host/host_path.h"

namespace bbs {

namespace {

// Maps `dosPath` onto `*hostPath` for `use`; a failure is a stop at
// `operation` + " " + the path's file name.
Outcome resolveBoardFile(Env& env, const DriveRoot& root,
                         std::string_view dosPath, PathUse use,
                         const char* operation, std::string* hostPath) {
  const Outcome outcome = resolveDosPath(env, root, dosPath, use, hostPath);
  return outcome.ok()
             ? outcome
             : outcome.at(std::string(operation) + " " + fileNameOf(dosPath));
}

}  // namespace

Outcome openDosRecordFile(Env& env, const DriveRoot& root,
                          std::string_view dosPath, size_t recordSize,
                          std::unique_ptr<RecordFile>* file,
                          RecordFile::Access access) {
  std::string hostPath;
  if (Outcome outcome = resolveBoardFile(env, root, dosPath, PathUse::kOpen,
                                         "open", &hostPath);
      !outcome.ok()) {
    return outcome;
  }
  return RecordFile::open(env, hostPath, fileNameOf(dosPath), recordSize, file,
                          access);
}

Outcome lockBoard(Env& env, const DriveRoot& root, std::string_view path,
                  LockMode mode, std::unique_ptr<BoardLock>* lock) {
  // Drops a lock the caller still holds in `*lock`, and leaves it empty for the successful return
  // below, so success alone does not prove that a lock was taken.
  lock->reset();
  std::string hostPath;
  if (!resolveDosPath(env, root, path, PathUse::kOpen, &hostPath).ok()) {
    return Outcome();
  }
  return lockBoardFile(env, hostPath, fileNameOf(path), mode, lock);
}

Outcome readStatus(Env& env, const std::string& path, StatusRecord* record,
                   RecordFile::Access access) {
  std::unique_ptr<RecordFile> file;
  // An empty DriveRoot, because the board's drives are worked out from directories that this very
  // record holds.
  Outcome outcome = openDosRecordFile(env, DriveRoot{}, path, kStatusRecordSize,
                                      &file, access);
  // Each step runs only after the one before succeeded, so the first failure is the one returned;
  // after a failed read the unique_ptr disposes of the file.
  if (outcome.ok()) outcome = file->read(record->bytes);
  if (outcome.ok()) outcome = file->close();
  return outcome;
}

void removeBoardLeftovers(Env& env, const DriveRoot& root,
                          const StatusRecord& status) {
  const std::string dataDirectory = status.dataDirectory();
  const std::string bulletinDirectory =
      withoutColourMarkers(status.bulletinDirectory());
  // New content for a file lies beside the file its links finally name, so
  // each file's own path leads to a folder; each folder is gone through
  // once.
  std::vector<std::string> hostPaths;
  std::string hostPath;
  for (const std::string& dosPath :
       {std::string(kStatusFileName), dataDirectory + kNameIndexFileName,
        dataDirectory + kErasureListFileName}) {
    if (resolveDosPath(env, root, dosPath, PathUse::kCreate, &hostPath).ok()) {
      hostPaths.push_back(hostPath);
    }
  }
  // Every bulletin there may be linked elsewhere.
  if (resolveDosPath(
          env, root,
          bulletinDirectory + bulletinFileName("1", kAnsiBulletinExtension),
          PathUse::kCreate, &hostPath)
          .ok()) {
    hostPaths.push_back(hostPath);
    const std::string bulletins = hostParentDirectory(hostPath);
    // Only collects names; removal waits for the loop below, so the folder does not change while
    // it is being listed.
    env.forEachEntry(bulletins, [&](std::string_view name) {
      if (isBulletinFile(name)) {
        hostPaths.push_back(joinHostPath(bulletins, std::string(name)));
      }
    });
  }
  std::set<std::string> folders;
  for (const std::string& path : hostPaths) {
    const std::string target = env.finalTarget(path);
    // insert() gives false for a folder already seen: with both data files in one folder, the
    // second is skipped. An empty target is passed over too.
    if (target.empty() || !folders.insert(hostParentDirectory(target)).second) {
      continue;
    }
    removeLeftoverReplacements(env, path, isReplacedBoardFile);
  }
}

Outcome lockBoardAndClearLeftovers(Env& env, const DriveRoot& root,
                                   const StatusRecord& status, LockMode mode,
                                   std::unique_ptr<BoardLock>* lock) {
  if (Outcome outcome = lockBoard(
          env, root, status.dataDirectory() + kUserFileName, mode, lock);
      !outcome.ok()) {
    return outcome;
  }
  // With the lock held, no other run is writing any.
  if (mode == LockMode::kExclusive) removeBoardLeftovers(env, root, status);
  return Outcome();
}

}  // namespace bbs
