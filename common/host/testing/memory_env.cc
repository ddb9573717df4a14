/*
 * Keeps a board's files as byte strings in a map keyed by host path and answers the host's file
 * calls from it. Opening a path hands out a file object sharing ownership of its string, so opens
 * of one file, and maps made from them, see each other's changes at once. Setting a file's bytes
 * anew or renaming onto it puts another string under the path and leaves earlier opens on the old
 * one; a string's address therefore serves as the file's identity. Open files and maps also point
 * into the host that made them, which must outlive their flushes and mapped stores.
 */
#include "common/host/testing/memory_env.h"

#include <algorithm>
#include <cstring>

#include "common/host/host_path.h"

namespace bbs::testing {

namespace {

// What a file open in memory refers to: its bytes, its path, and the
// host's record of flushes and hook before stores.
struct OpenMemoryFile {
  std::shared_ptr<std::string> bytes;
  std::string path;
  std::vector<std::string>* syncs;
  // A pointer to the host's hook, not a copy, so a hook the test sets after the file was opened
  // still runs.
  const std::function<void(const std::string&)>* beforeStore;
};

// A map of a file in memory: the file's own bytes, seen at once by every
// open of it; a file shortened meanwhile ends the access.
class MemoryMap : public SharedFileMap {
 public:
  explicit MemoryMap(const OpenMemoryFile& file)
      : bytes_(file.bytes),
        path_(file.path),
        syncs_(file.syncs),
        beforeStore_(file.beforeStore) {}

  Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
               uint8_t* out) override {
    for (const ByteRange& range : ranges) {
      // Empty ranges are passed over before the bounds check, so one lying past the end is no
      // error.
      if (range.begin >= range.end) continue;
      if (!holds(offset + range.begin, range.end - range.begin)) {
        return Outcome::Stop(kReadPastEnd, "");
      }
      // `out` is indexed as the ranges are, not packed: with `offset` 4096 and range 10 to 20,
      // file bytes 4106 to 4115 land in out[10] to out[19]. Ranges before a failing one have
      // already been copied.
      std::memcpy(out + range.begin, bytes_->data() + offset + range.begin,
                  range.end - range.begin);
    }
    return Outcome();
  }
  Outcome write(uint64_t offset, const uint8_t* bytes,
                std::span<const ByteRange> ranges) override {
    // Runs once per call and ahead of the bounds checks, so a hook that shortens the file makes
    // this very store stop with kReadPastEnd.
    if (*beforeStore_) (*beforeStore_)(path_);
    for (const ByteRange& range : ranges) {
      if (range.begin >= range.end) continue;
      if (!holds(offset + range.begin, range.end - range.begin)) {
        return Outcome::Stop(kReadPastEnd, "");
      }
      std::memcpy(bytes_->data() + offset + range.begin, bytes + range.begin,
                  range.end - range.begin);
    }
    return Outcome();
  }
  Outcome sync() override {
    syncs_->push_back(path_);
    return Outcome();
  }

 private:
  bool holds(uint64_t offset, size_t length) const {
    // Subtracting after the first test avoids a sum of offset and length that could wrap. With 10
    // bytes and offset 8, a length of 2 fits and 3 does not.
    return offset <= bytes_->size() && length <= bytes_->size() - offset;
  }

  std::shared_ptr<std::string> bytes_;
  std::string path_;
  std::vector<std::string>* syncs_;
  const std::function<void(const std::string&)>* beforeStore_;
};

class MemoryFile : public HostFile {
 public:
  explicit MemoryFile(OpenMemoryFile file)
      : file_(std::move(file)),
        bytes_(file_.bytes),
        path_(file_.path),
        syncs_(file_.syncs) {}

  // The map takes its own share of the bytes, so it may outlive this file object.
  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    *map = std::make_unique<MemoryMap>(file_);
    return Outcome();
  }

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    *got = 0;
    // Reading at or past the end succeeds with `*got` 0, and a read across the end is cut short: 4
    // bytes asked at offset 8 of a 10-byte file give 2.
    if (offset >= bytes_->size()) return Outcome();
    *got = std::min<size_t>(length, bytes_->size() - offset);
    std::memcpy(out, bytes_->data() + offset, *got);
    return Outcome();
  }
  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    // Grows the file when needed and fills a gap with zero bytes: 4 bytes written at 12 of a
    // 10-byte file make it 16 long, with bytes 10 and 11 zero.
    if (bytes_->size() < offset + length) bytes_->resize(offset + length);
    std::memcpy(bytes_->data() + offset, bytes, length);
    return Outcome();
  }
  uint64_t size() const override { return bytes_->size(); }
  Outcome sync() override {
    // Noted under the name the file was opened by, even if it has been renamed since.
    syncs_->push_back(path_);
    return Outcome();
  }
  Outcome truncate(uint64_t length) override {
    // Only shortens; a length at or above the present size changes nothing and still succeeds.
    if (length < bytes_->size()) bytes_->resize(static_cast<size_t>(length));
    return Outcome();
  }
  // Memory always has room.
  Outcome reserveRoom(uint64_t) override { return Outcome(); }
  void releaseRoom() override {}

  // What the file is, whatever its name now: its bytes.
  const std::string* identity() const { return bytes_.get(); }

 private:
  OpenMemoryFile file_;
  std::shared_ptr<std::string> bytes_;
  std::string path_;
  std::vector<std::string>* syncs_;
};

// Gives back on destruction the hold tryLock() had counted before making it. It shares the table
// of counts, so it may outlive the host.
class MemoryLock : public BoardLock {
 public:
  MemoryLock(std::shared_ptr<std::map<std::string, int>> locks,
             std::string path)
      : locks_(std::move(locks)), path_(std::move(path)) {}
  ~MemoryLock() override {
    int& holders = (*locks_)[path_];
    // An exclusive hold goes from -1 to 0; a shared one takes one off, say from 2 to 1.
    holders = holders < 0 ? 0 : holders - 1;
  }

 private:
  std::shared_ptr<std::map<std::string, int>> locks_;
  std::string path_;
};

}  // namespace

Outcome MemoryEnv::tryLock(const std::string& hostPath, LockMode mode,
                           std::unique_ptr<BoardLock>* lock) {
  std::unique_ptr<HostFile> file;
  // The file must exist and be writable even for a shared lock. This open is dropped on return;
  // the lock itself rests on the path alone.
  if (Outcome outcome = openExisting(hostPath, &file); !outcome.ok()) {
    return outcome;
  }
  int& holders = (*locks_)[hostPath];
  if (holders < 0 || (mode == LockMode::kExclusive && holders > 0)) {
    return Outcome::Stop(kBoardBusy, "");
  }
  // Two shared locks take the count from 0 to 1 to 2; an exclusive one needs 0 and sets -1, which
  // turns away both kinds until it is released.
  holders = mode == LockMode::kExclusive ? -1 : holders + 1;
  *lock = std::make_unique<MemoryLock>(locks_, hostPath);
  return Outcome();
}

void MemoryEnv::holdOpen(const std::string& path, uint64_t processId,
                         const std::string& processName) {
  // The path must name a file, or at() throws. Sharing the string keeps it alive, so its address
  // cannot be reused by a later file and match by mistake.
  holdings_.push_back({files_.at(path), processId, processName});
}

void MemoryEnv::hideAccountsWriting(const std::string& path,
                                    uint64_t accounts) {
  hidden_.emplace_back(files_.at(path), accounts);
}

void MemoryEnv::findFileHolders(std::span<const HostFile* const> files,
                                FileHolders* found) {
  *found = FileHolders();
  std::vector<const std::string*> identities;
  for (const HostFile* file : files) {
    const auto* own = dynamic_cast<const MemoryFile*>(file);
    // A file of another class gets a null identity, which matches no holding, but keeps its place
    // so that the indexes reported still fit `files`.
    identities.push_back(own == nullptr ? nullptr : own->identity());
  }
  for (const Holding& holding : holdings_) {
    for (size_t i = 0; i < identities.size(); ++i) {
      if (identities[i] == holding.file.get()) {
        // One entry per matching open: a file passed twice reports its holder twice, with
        // different indexes.
        found->holders.push_back({holding.processId, holding.processName, i});
      }
    }
  }
  std::vector<bool> writable(identities.size(), false);
  for (const auto& [file, accounts] : hidden_) {
    for (size_t i = 0; i < identities.size(); ++i) {
      if (identities[i] != file.get()) continue;
      writable[i] = true;
      // The largest count, not the sum: files with 3 and 5 accounts hidden give 5, and both are
      // marked writable.
      found->accountsNotLookedAt =
          std::max(found->accountsNotLookedAt, accounts);
    }
  }
  if (found->accountsNotLookedAt > 0) {
    found->writableByAccountsNotLookedAt = writable;
  }
}

MemoryEnv::MemoryEnv(std::string boardDirectory)
    : boardDirectory_(std::move(boardDirectory)) {
  static uint64_t made = 0;
  // The counter is shared by all hosts in the process: the first gets 1001, the next 1002.
  ownProcessId = 1000 + ++made;
  makeDirectories(boardDirectory_);
}

std::string MemoryEnv::pathOf(const std::string& relative) const {
  std::string path = boardDirectory_;
  size_t start = 0;
  // "DATA/USER.LST" is joined as "DATA" (0 to 4) and "USER.LST" (5 to 13), then `start` is 14 and
  // the loop ends. Empty pieces are skipped, so doubled slashes do no harm and an empty `relative`
  // gives the board directory.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) {
      path = joinHostPath(path, relative.substr(start, end - start));
    }
    start = end + 1;
  }
  return path;
}

void MemoryEnv::makeDirectories(const std::string& path) {
  std::vector<std::string> made;
  for (std::string at = path;; at = hostParentDirectory(at)) {
    // Only folders not yet known are collected, which keeps each path in `madeInOrder_` once.
    if (directories_.insert(at).second) made.push_back(at);
    // The walk stops at the root, the path that is its own parent.
    if (hostParentDirectory(at) == at) break;
  }
  // Collected from the deepest up, then appended in reverse, so that a parent comes before its
  // child.
  madeInOrder_.insert(madeInOrder_.end(), made.rbegin(), made.rend());
}

void MemoryEnv::writeFile(const std::string& path, const std::string& bytes) {
  // A file written again keeps its place in the folder's listing.
  if (files_.count(path) == 0) madeInOrder_.push_back(path);
  // holdOpen() and hideAccountsWriting() entries stay with the old string, and so no longer apply
  // to this path.
  files_[path] = std::make_shared<std::string>(bytes);
}

void MemoryEnv::truncateFile(const std::string& path, size_t size) {
  const auto found = files_.find(path);
  if (found != files_.end() && found->second->size() > size) {
    found->second->resize(size);
  }
}

Outcome MemoryEnv::removeFile(const std::string& path) {
  if (directories_.count(path) != 0) return Outcome::Stop(kAccessDenied, "");
  // Drops the name and the host's share only; opens of the file keep its bytes. A path that names
  // nothing succeeds too.
  files_.erase(path);
  // Otherwise a later file of the same name would inherit this one's age.
  secondsSinceWritten.erase(path);
  madeInOrder_.erase(
      std::remove(madeInOrder_.begin(), madeInOrder_.end(), path),
      madeInOrder_.end());
  return Outcome();
}

const std::string* MemoryEnv::file(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? nullptr : found->second.get();
}

EntryKind MemoryEnv::entryKind(const std::string& hostPath) {
  if (files_.count(hostPath) != 0) return EntryKind::kFile;
  if (directories_.count(hostPath) != 0) return EntryKind::kDirectory;
  return EntryKind::kNone;
}

bool MemoryEnv::forEachEntry(
    const std::string& hostPath,
    const std::function<void(std::string_view name)>& visit) {
  if (directories_.count(hostPath) == 0) return false;
  // The names first, as a visit may make or remove entries.
  std::vector<std::string> names;
  for (const std::string& path : madeInOrder_) {
    // The root is its own parent, so without the test against `hostPath` it would list itself.
    if ((directories_.count(path) != 0 || files_.count(path) != 0) &&
        path != hostPath && hostParentDirectory(path) == hostPath) {
      names.push_back(path.substr(joinHostPath(hostPath, "").size()));
    }
  }
  // An entry removed by an earlier visit is still visited, and one made meanwhile is not.
  for (const std::string& name : names) visit(name);
  return true;
}

Outcome MemoryEnv::open(const std::string& hostPath, bool forWriting,
                        std::unique_ptr<HostFile>* file) {
  const auto found = files_.find(hostPath);
  if (found == files_.end()) {
    if (directories_.count(hostPath) != 0) {
      return Outcome::Stop(kAccessDenied, "");
    }
    // Tells a missing file in a folder that exists from a path whose folder is missing as well.
    return Outcome::Stop(directories_.count(hostParentDirectory(hostPath)) != 0
                             ? kFileNotFound
                             : kPathNotFound,
                         "");
  }
  if (forWriting && readOnlyFiles.count(hostPath) != 0) {
    return Outcome::Stop(kAccessDenied, "");
  }
  *file = std::make_unique<MemoryFile>(
      OpenMemoryFile{found->second, hostPath, &syncs, &beforeMappedStore});
  return Outcome();
}

Outcome MemoryEnv::fileFacts(const std::string& hostPath, FollowLinks,
                             FileFacts* facts) {
  *facts = FileFacts{};
  facts->kind = entryKind(hostPath);
  if (facts->kind == EntryKind::kNone) {
    return Outcome::Stop(directories_.count(hostParentDirectory(hostPath)) != 0
                             ? kFileNotFound
                             : kPathNotFound,
                         "");
  }
  // A folder has no bytes here, so its size stays as FileFacts starts it.
  if (const std::string* bytes = file(hostPath)) facts->size = bytes->size();
  facts->writable = readOnlyFiles.count(hostPath) == 0;
  const auto age = secondsSinceWritten.find(hostPath);
  if (age != secondsSinceWritten.end())
    facts->secondsSinceWritten = age->second;
  return Outcome();
}

Outcome MemoryEnv::lookWritable(const std::string& hostPath) {
  // Looks at the test's two sets only, so a path that does not exist passes here, while
  // checkWritable() opens the file and fails.
  if (readOnlyFiles.count(hostPath) != 0 ||
      foldersTakingNoNewFile.count(hostPath) != 0) {
    return Outcome::Stop(kAccessDenied, "").explained("read-only");
  }
  return Outcome();
}

Outcome MemoryEnv::checkWritable(const std::string& hostPath) {
  std::unique_ptr<HostFile> opened;
  const Outcome outcome = open(hostPath, true, &opened);
  if (outcome.errorNumber() == kAccessDenied) {
    return outcome.explained("read-only");
  }
  return outcome;
}

Outcome MemoryEnv::createNewFile(const std::string& hostPath,
                                 const std::string*,
                                 std::unique_ptr<HostFile>* file) {
  // A folder of that name counts as existing too, and this answer comes before those about the
  // parent folder.
  if (entryKind(hostPath) != EntryKind::kNone) {
    return Outcome::Stop(kFileExists, "");
  }
  const std::string folder = hostParentDirectory(hostPath);
  if (directories_.count(folder) == 0) return Outcome::Stop(kPathNotFound, "");
  if (foldersTakingNoNewFile.count(folder) != 0) {
    return Outcome::Stop(kAccessDenied, "");
  }
  writeFile(hostPath, "");
  return open(hostPath, true, file);
}

Outcome MemoryEnv::renameFile(const std::string& from, const std::string& to,
                              bool, bool* refused) {
  *refused = false;
  const auto found = files_.find(from);
  if (found == files_.end()) return Outcome::Stop(kFileNotFound, "");
  if (directories_.count(to) != 0) return Outcome::Stop(kAccessDenied, "");
  // Holds the bytes through the removal below, which erases the entry `found` points to. It also
  // lets a rename of a file onto itself keep its content.
  const std::shared_ptr<std::string> bytes = found->second;
  static_cast<void>(removeFile(from));
  // A replaced file keeps its place in the listing; a new name goes to the end.
  if (files_.count(to) == 0) madeInOrder_.push_back(to);
  files_[to] = bytes;
  return Outcome();
}

std::optional<DriveSpace> MemoryEnv::folderSpace(const std::string& hostPath) {
  if (drives.empty() || entryKind(hostPath) != EntryKind::kDirectory) {
    return std::nullopt;
  }
  return drives.front();
}

std::optional<DriveSpace> MemoryEnv::driveSpace(int driveNumber) {
  // Drive number 3 is the first of `drives`: with two drives, 3 and 4 answer, while 2 and 5 give
  // nothing.
  const int index = driveNumber - 3;
  if (index < 0 || index >= static_cast<int>(drives.size())) {
    return std::nullopt;
  }
  return drives[static_cast<size_t>(index)];
}

Env::ProgramEnd MemoryEnv::runProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = program;
  for (const std::string& argument : arguments) line += " " + argument;
  // Noted before the start is tried, so programs that could not be started are listed too.
  // Arguments are joined by single spaces without quoting.
  programsRun.push_back(line);
  if (!onRunProgram) return ProgramEnd{false, "No such file or directory", 0};
  return onRunProgram(program, arguments);
}

}  // namespace bbs::testing
