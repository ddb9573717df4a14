#include "common/host/file_replacement.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "common/host/host_path.h"
#include "common/host/replacement_names.h"

namespace bbs {

namespace {

// The old file itself, opened for writing with room for the new content
// made sure of, rewritten from its first byte on commit.
class InPlaceReplacement : public PendingReplacement {
 public:
  InPlaceReplacement(std::unique_ptr<HostFile> file, std::string contents,
                     uint64_t oldSize)
      : file_(std::move(file)),
        contents_(std::move(contents)),
        oldSize_(oldSize) {}
  ~InPlaceReplacement() override {
    if (!committed_) file_->releaseRoom();
  }

  Outcome commit() override {
    if (committed_) return Outcome();
    committed_ = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents_.data());
    if (!file_->writeAt(0, bytes, contents_.size()).ok() ||
        !file_->sync().ok()) {
      return Outcome::Stop(kWriteFailed, "");
    }
    if (oldSize_ > contents_.size() &&
        (!file_->truncate(contents_.size()).ok() || !file_->sync().ok())) {
      return Outcome::Stop(kWriteFailed, "");
    }
    return Outcome();
  }

 private:
  std::unique_ptr<HostFile> file_;
  std::string contents_;
  uint64_t oldSize_;
  bool committed_ = false;
};

// Opens `target` for a rewrite in place, with room for `contents` made
// sure of.
Outcome prepareInPlace(Env& env, const std::string& target,
                       std::string_view contents,
                       std::unique_ptr<PendingReplacement>* pending) {
  std::unique_ptr<HostFile> file;
  if (Outcome opened = env.openExisting(target, &file); !opened.ok()) {
    return opened;
  }
  const uint64_t oldSize = file->size();
  if (Outcome reserved =
          file->reserveRoom(std::max<uint64_t>(oldSize, contents.size()));
      !reserved.ok()) {
    return reserved;
  }
  *pending = std::make_unique<InPlaceReplacement>(
      std::move(file), std::string(contents), oldSize);
  return Outcome();
}

// New content written beside the file, its writes to the disk started;
// flushed, then renamed over the file on commit.
class RenamedReplacement : public PendingReplacement {
 public:
  RenamedReplacement(Env& env, std::unique_ptr<HostFile> newFile,
                     std::string newPath, std::string target, bool replacing,
                     std::string_view contents)
      : env_(env),
        newFile_(std::move(newFile)),
        newPath_(std::move(newPath)),
        target_(std::move(target)),
        replacing_(replacing),
        contents_(contents) {}
  ~RenamedReplacement() override {
    newFile_.reset();
    if (!keepNewFile_) static_cast<void>(env_.removeFile(newPath_));
  }

  Outcome flush() override {
    if (flushFailed_) return Outcome::Stop(kWriteFailed, "");
    if (!newFile_) return Outcome();
    // The disk has been taking the content since it was made ready.
    flushFailed_ = !newFile_->sync().ok();
    newFile_.reset();
    if (flushFailed_) {
      static_cast<void>(env_.removeFile(newPath_));
      return Outcome::Stop(kWriteFailed, "");
    }
    return Outcome();
  }

  Outcome commit() override {
    if (keepNewFile_) return Outcome();
    // The content is all on the disk before the name is.
    if (Outcome flushed = flush(); !flushed.ok()) return flushed;
    bool refused = false;
    const Outcome renamed =
        env_.renameFile(newPath_, target_, replacing_, &refused);
    if (renamed.ok()) {
      keepNewFile_ = true;
      env_.syncFolder(hostParentDirectory(target_));
      return Outcome();
    }
    if (refused) return rewriteInPlace();
    // With the old file gone meanwhile, the new content is the only copy:
    // it stays.
    FileFacts facts;
    if (replacing_ &&
        env_.fileFacts(target_, FollowLinks::kNo, &facts).errorNumber() ==
            kFileNotFound) {
      keepNewFile_ = true;
    }
    return renamed;
  }

 private:
  // Where the host renames nothing, the old file gets the content in place.
  Outcome rewriteInPlace() {
    std::unique_ptr<PendingReplacement> inPlace;
    if (Outcome outcome = prepareInPlace(env_, target_, contents_, &inPlace);
        !outcome.ok()) {
      return outcome;
    }
    if (Outcome outcome = inPlace->commit(); !outcome.ok()) return outcome;
    keepNewFile_ = false;
    return Outcome();
  }

  Env& env_;
  std::unique_ptr<HostFile> newFile_;  // open until flushed
  std::string newPath_;
  std::string target_;
  bool replacing_;
  std::string contents_;
  bool keepNewFile_ = false;
  bool flushFailed_ = false;  // the new content is gone: commit() fails
};

// Characters that, with the process number, make a new file's name one of
// a kind.
std::string uniqueSuffix() {
  static std::atomic<uint64_t> made{0};
  return std::to_string(made++);
}

// Writes `contents` as a new file beside `target` (named for `boardName`,
// the name the board knows the file by), given what the old file has when
// `replacing`, and starts its writes to the disk. The file, still open to
// be flushed, goes to `*file` and its path to `*newPath`. Fails with 5 when
// the new file cannot be made or given what the old one has, 101 when the
// disk is full.
Outcome writeBeside(Env& env, const std::string& target,
                    const std::string& boardName, bool replacing,
                    std::string_view contents, std::unique_ptr<HostFile>* file,
                    std::string* newPath) {
  const std::string folder = hostParentDirectory(target);
  Outcome made = Outcome::Stop(kFileExists, "");
  for (int attempt = 0; attempt < 100 && made.errorNumber() == kFileExists;
       ++attempt) {
    *newPath = joinHostPath(
        folder, replacementNameFor(boardName, env.processId(), uniqueSuffix()));
    made = env.createNewFile(*newPath, replacing ? &target : nullptr, file);
  }
  if (!made.ok()) {
    return made.errorNumber() == kFileExists ? Outcome::Stop(kAccessDenied, "")
                                             : made;
  }
  if (!(*file)
           ->writeAt(0, reinterpret_cast<const uint8_t*>(contents.data()),
                     contents.size())
           .ok()) {
    file->reset();
    static_cast<void>(env.removeFile(*newPath));
    return Outcome::Stop(kWriteFailed, "");
  }
  (*file)->startSync();
  return Outcome();
}

// How a check finds whether a file may be written: by opening it for
// writing, or by looking only (a preview).
enum class WriteCheck { kOpening, kLooking };

// For a file not there yet: whether `folder` takes it. `*unwritable` is
// set when the folder is there but may not be written.
Outcome checkFolderTakesTheFile(Env& env, const std::string& folder,
                                WriteCheck check, std::string* reason,
                                bool* unwritable) {
  FileFacts facts;
  const Outcome found = env.fileFacts(folder, FollowLinks::kYes, &facts);
  if (found.errorNumber() == kAccessDenied) {
    *reason = "out of this account's reach";
    return Outcome::Stop(kAccessDenied, "");
  }
  if (!found.ok() || facts.kind != EntryKind::kDirectory) {
    *reason = "its folder is missing";
    return Outcome::Stop(kPathNotFound, "");
  }
  *unwritable = true;
  if (!env.folderTakesNewFiles(folder)) {
    *reason = "its folder is read-only";
    return Outcome::Stop(kAccessDenied, "");
  }
  if (check == WriteCheck::kLooking) {
    if (Outcome writable = env.lookWritable(folder); !writable.ok()) {
      *reason = "its folder is " + writable.explanation();
      return Outcome::Stop(kAccessDenied, "");
    }
  }
  *unwritable = false;
  return Outcome();
}

// checkFileReplaceable() and lookFileReplaceable(), as `check` says.
Outcome checkReplaceableBy(Env& env, const std::string& hostPath,
                           WriteCheck check, std::string* reason,
                           bool* unwritable) {
  *unwritable = false;
  const std::string target = env.finalTarget(hostPath);
  if (target.empty()) {
    *reason = "a loop of links";
    return Outcome::Stop(kPathNotFound, "");
  }
  if (std::string why = env.refusalForRoot(hostPath); !why.empty()) {
    *reason = why;
    return Outcome::Stop(kAccessDenied, "");
  }
  FileFacts facts;
  const Outcome found = env.fileFacts(target, FollowLinks::kYes, &facts);
  if (found.errorNumber() == kFileNotFound ||
      found.errorNumber() == kPathNotFound) {
    return checkFolderTakesTheFile(env, hostParentDirectory(target), check,
                                   reason, unwritable);
  }
  if (!found.ok()) {
    *reason = "out of this account's reach";
    return Outcome::Stop(kAccessDenied, "");
  }
  if (facts.kind == EntryKind::kDirectory) {
    *reason = "a directory";
    return Outcome::Stop(kAccessDenied, "");
  }
  if (check == WriteCheck::kLooking) {
    if (facts.kind != EntryKind::kFile) {
      *reason = facts.notAFile.empty() ? "not a file" : facts.notAFile;
      return Outcome::Stop(kAccessDenied, "");
    }
    if (Outcome writable = env.lookWritable(target); !writable.ok()) {
      *reason = writable.explanation();
      *unwritable = true;
      return Outcome::Stop(kAccessDenied, "");
    }
    return Outcome();
  }
  // Opening it for writing, without changing a byte, asks everything the
  // rewrite in place would need: permissions, a read-only medium, an
  // immutable file, a program holding it. What is no regular file is never
  // opened.
  if (Outcome writable = env.checkWritable(target); !writable.ok()) {
    *reason =
        writable.explanation().empty() ? "read-only" : writable.explanation();
    return Outcome::Stop(kAccessDenied, "");
  }
  return Outcome();
}

}  // namespace

Outcome prepareFileReplacement(Env& env, const std::string& hostPath,
                               std::string_view contents,
                               std::unique_ptr<PendingReplacement>* pending) {
  const std::string target = env.finalTarget(hostPath);
  if (target.empty()) return Outcome::Stop(kPathNotFound, "");
  if (!env.refusalForRoot(hostPath).empty()) {
    return Outcome::Stop(kAccessDenied, "");
  }
  FileFacts old;
  const Outcome found = env.fileFacts(target, FollowLinks::kYes, &old);
  const bool replacing = found.ok();
  if (!replacing && found.errorNumber() != kFileNotFound) return found;
  if (replacing && (old.kind != EntryKind::kFile || !old.writable)) {
    return Outcome::Stop(kAccessDenied, "");
  }
  const bool mayRename =
      !replacing || (old.links <= 1 && old.ownershipCanBeGiven &&
                     env.folderTakesNewFiles(hostParentDirectory(target)));
  if (mayRename) {
    std::unique_ptr<HostFile> newFile;
    std::string newPath;
    const Outcome beside = writeBeside(env, target, hostFileName(hostPath),
                                       replacing, contents, &newFile, &newPath);
    if (beside.ok()) {
      *pending = std::make_unique<RenamedReplacement>(
          env, std::move(newFile), newPath, target, replacing, contents);
      return beside;
    }
    // A new file can only be made beside; an old one may still be
    // rewritten where it is, unless the disk is full.
    if (!replacing || beside.errorNumber() == kWriteFailed) return beside;
  }
  return prepareInPlace(env, target, contents, pending);
}

Outcome checkFileReplaceable(Env& env, const std::string& hostPath,
                             std::string* reason) {
  bool unwritable = false;
  return checkReplaceableBy(env, hostPath, WriteCheck::kOpening, reason,
                            &unwritable);
}

Outcome lookFileReplaceable(Env& env, const std::string& hostPath,
                            std::string* reason, bool* unwritable) {
  return checkReplaceableBy(env, hostPath, WriteCheck::kLooking, reason,
                            unwritable);
}

void removeLeftoverReplacements(
    Env& env, const std::string& hostPath,
    const std::function<bool(std::string_view fileName)>& isReplacedName) {
  const std::string target = env.finalTarget(hostPath);
  if (target.empty()) return;
  // As root, only where no other account could have planted anything.
  if (!env.refusalForRoot(hostPath).empty()) return;
  const std::string folder = hostParentDirectory(target);
  // Only the names of leftovers are kept from the listing.
  std::vector<std::pair<std::string, ReplacementName>> leftovers;
  env.forEachEntry(folder, [&](std::string_view name) {
    std::optional<ReplacementName> parsed = parseReplacementName(name);
    if (parsed && isReplacedName(parsed->fileName)) {
      leftovers.emplace_back(std::string(name), std::move(*parsed));
    }
  });
  for (const auto& [name, leftover] : leftovers) {
    const ReplacementName* parsed = &leftover;
    const std::string path = joinHostPath(folder, name);
    // Only this account's own new content: a regular file, never a link,
    // and never a second name of some other file.
    FileFacts facts;
    if (!env.fileFacts(path, FollowLinks::kNo, &facts).ok() ||
        facts.kind != EntryKind::kFile || !facts.ownedByRunningAccount ||
        facts.links > 1) {
      continue;
    }
    const bool left = parsed->processId == 0
                          ? facts.secondsSinceWritten > kUnnamedLeftoverAge
                          : parsed->processId != env.processId() &&
                                !env.processMayRun(parsed->processId);
    // A leftover that cannot go now is tried again by the next run.
    if (left) static_cast<void>(env.removeFile(path));
  }
}

}  // namespace bbs
