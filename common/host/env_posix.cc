// The host services on POSIX systems (Linux and the like).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "common/host/board_account_posix.h"
#include "common/host/child_programs_posix.h"
#include "common/host/drives_posix.h"
#include "common/host/env.h"
#include "common/host/extended_attributes_posix.h"
#include "common/host/file_holders_posix.h"
#include "common/host/interrupt_signals_posix.h"
#include "common/host/shared_file_map_posix.h"
#include "common/host/write_all_posix.h"

namespace bbs {

static_assert(sizeof(off_t) >= 8,
              "board files over 2 GB need the 64-bit file interface");

namespace {

// Board error number for a failed open or create.
int openError(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return kWriteFailed;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
      return kAccessDenied;
  }
}

// Writes all `length` bytes at `offset`; false when the disk refuses them.
bool writeAllAt(int descriptor, uint64_t offset, const void* bytes,
                size_t length) {
  const char* from = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(descriptor, from + done, length - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes sure the disk can hold `length` bytes of file `descriptor`, now
// `oldSize` long, before any byte of it changes. The file keeps its length
// and content; fails with 101 on a full disk or past the file-size limit.
Outcome reserveRoomFor(int descriptor, uint64_t oldSize, uint64_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
      limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur) {
    return Outcome::Stop(kWriteFailed, "");
  }
  if (length == 0) return Outcome();
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks for the whole length, the file's size unchanged.
  if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0,
                  static_cast<off_t>(length)) == 0) {
    return Outcome();
  }
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
    return Outcome::Stop(kWriteFailed, "");
  }
#endif
  if (length <= oldSize) return Outcome();  // the blocks exist already
  // Without a way to reserve, make sure the file can grow that far, then
  // put its length back.
  const int error =
      ::posix_fallocate(descriptor, 0, static_cast<off_t>(length));
  const bool restored =
      ::ftruncate(descriptor, static_cast<off_t>(oldSize)) == 0;
  const bool roomFound = error == 0 || error == EINVAL || error == EOPNOTSUPP;
  return restored && roomFound ? Outcome() : Outcome::Stop(kWriteFailed, "");
}

class PosixFile : public HostFile {
 public:
  PosixFile(int descriptor, uint64_t size)
      : descriptor_(descriptor), size_(size) {}
  ~PosixFile() override { ::close(descriptor_); }

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    *got = 0;
    while (*got < length) {
      const ssize_t n = ::pread(descriptor_, out + *got, length - *got,
                                static_cast<off_t>(offset + *got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Outcome::Stop(kReadPastEnd, "");
      if (n == 0) break;
      *got += static_cast<size_t>(n);
    }
    return Outcome();
  }

  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    if (!writeAllAt(descriptor_, offset, bytes, length)) {
      return Outcome::Stop(kWriteFailed, "");
    }
    size_ = std::max(size_, offset + length);
    return Outcome();
  }

  uint64_t size() const override { return size_; }

  Outcome sync() override {
    if (::fsync(descriptor_) != 0) return Outcome::Stop(kWriteFailed, "");
    return Outcome();
  }

  void startSync() override {
    // Only starts the writes: a failure shows in the sync() that follows.
    ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  Outcome truncate(uint64_t length) override {
    if (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
      return Outcome::Stop(kWriteFailed, "");
    }
    size_ = std::min(size_, length);
    return Outcome();
  }

  Outcome reserveRoom(uint64_t length) override {
    const Outcome reserved = reserveRoomFor(descriptor_, size_, length);
    if (reserved.ok() && length > size_) {
      reservedFrom_ = size_;
      reservedTo_ = std::max(reservedTo_, length);
    }
    return reserved;
  }

  // Setting the length the file has frees the blocks past it (ext4, XFS);
  // where it does not, a hole punched past the end does.
  void releaseRoom() override {
    if (reservedTo_ == 0) return;
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) return;
    const uint64_t end =
        std::max<uint64_t>(reservedFrom_, static_cast<uint64_t>(info.st_size));
    const uint64_t reservedTo = reservedTo_;
    reservedTo_ = 0;
    if (end >= reservedTo) return;
    if (::ftruncate(descriptor_, static_cast<off_t>(end)) != 0) return;
#if defined(FALLOC_FL_PUNCH_HOLE) && defined(FALLOC_FL_KEEP_SIZE)
    ::fallocate(descriptor_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                static_cast<off_t>(end), static_cast<off_t>(reservedTo - end));
#endif
  }

  std::string refusalForRoot() const override {
    if (::geteuid() != 0) return "";
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) return "it cannot be examined";
    return writableByOthersThanRoot(info)
               ? "it can be written by accounts other than root"
               : "";
  }

  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    if (mapFileShared(descriptor_, map).ok()) return Outcome();
    return HostFile::mapShared(map);
  }

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
  uint64_t size_;
  // Bytes [reservedFrom_, reservedTo_) set aside past the end by
  // reserveRoom(); reservedTo_ is 0 when there are none.
  uint64_t reservedFrom_ = 0;
  uint64_t reservedTo_ = 0;
};

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the directory entries in `directory` durable; a failure here loses
// nothing but the guarantee.
void syncDirectory(const std::string& directory) {
  const int descriptor =
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
}

// The file that `path` finally names, following every symbolic link on the
// way: the one whose content a replacement changes. A link to a file that
// does not exist yet names the file it would create. Empty for a loop.
std::string finalTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return current;
    }
    std::string target(4096, '\0');
    const ssize_t length =
        ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return "";
    target.resize(static_cast<size_t>(length));
    current = target[0] == '/' ? target : directoryOf(current) + "/" + target;
  }
  return "";
}

// What a board file that is no regular file is, for the sysop: "a FIFO,
// not a file".
std::string notAFile(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "something else";
  return std::string(kind) + ", not a file";
}

// Whether this run could give a new file the owner and group of `old`: as
// root, always; otherwise only when it owns the file and belongs to its
// group.
bool canGiveOwnership(const struct stat& old) {
  const uid_t user = ::geteuid();
  if (user == 0) return true;
  if (old.st_uid != user) return false;
  if (old.st_gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got,
                              old.st_gid) != groups.begin() + got;
}

// Whether `path` is absolute with no "." or ".." component, as a logical
// current directory must be.
bool isPlainAbsolutePath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Gives the new file `descriptor` the mode, owner, group and extended
// attributes of the file at `like`, or, without one, the mode a new file
// gets; false when the board's own account would not still own and write
// it.
bool giveWhatTheOldFileHas(int descriptor, const std::string* like) {
  if (like == nullptr) return ::fchmod(descriptor, 0666 & ~currentUmask()) == 0;
  struct stat old {};
  if (::stat(like->c_str(), &old) != 0) return false;
  // Its ACL and other extended attributes come after the mode, which
  // would otherwise change the ACL's mask.
  struct stat made {};
  return ::fchown(descriptor, old.st_uid, old.st_gid) == 0 &&
         ::fchmod(descriptor, old.st_mode & 07777) == 0 &&
         copyExtendedAttributes(*like, descriptor) &&
         ::fstat(descriptor, &made) == 0 && made.st_uid == old.st_uid &&
         made.st_gid == old.st_gid;
}

// Opens the regular file at `path` with `access` (O_RDONLY, O_RDWR, O_WRONLY)
// without waiting, as a FIFO would make an open wait, and gives its descriptor
// and what it is. Anything else fails with 5 before it is opened, or, should it
// change in between, right after, explained as notAFile() says.
Outcome openRegularFile(const std::string& path, int access, int* descriptor,
                        struct stat* info) {
  if (::stat(path.c_str(), info) == 0 && !S_ISREG(info->st_mode)) {
    return Outcome::Stop(kAccessDenied, "").explained(notAFile(info->st_mode));
  }
  *descriptor =
      ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (*descriptor < 0) {
    // errno stays as the open left it, for callers that tell more apart.
    const int error = errno;
    Outcome failed = Outcome::Stop(openError(error), "");
    errno = error;
    return failed;
  }
  if (::fstat(*descriptor, info) != 0 || !S_ISREG(info->st_mode)) {
    const mode_t mode = info->st_mode;
    ::close(*descriptor);
    return Outcome::Stop(kAccessDenied, "").explained(notAFile(mode));
  }
  const int flags = ::fcntl(*descriptor, F_GETFL);
  if (flags == -1 || ::fcntl(*descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(*descriptor);
    return Outcome::Stop(kAccessDenied, "");
  }
  return Outcome();
}

// Where the board's run lock lies: one byte just below 2 GiB, far past the
// end of any USER.LST (32,767 users take 29 MB), within the range that
// 32-bit lock managers on shares can still hold.
constexpr off_t kLockByte = 0x7FFFFF00;

// The run lock, held by an open file description (F_OFD_SETLK): it belongs
// to this open of the file alone, so the run's other opens and closes of the
// same file never release it. Where the host has no such locks (an old
// kernel, an emulator of another machine's system calls), the whole-file
// flock() stands in; it too belongs to the open file.
class PosixBoardLock : public BoardLock {
 public:
  explicit PosixBoardLock(int descriptor) : descriptor_(descriptor) {}
  ~PosixBoardLock() override { ::close(descriptor_); }

 private:
  int descriptor_;
};

// Takes the lock on `descriptor` at once or reports why not: 0, EAGAIN when
// another run holds it, or another error number.
int lockOnce(int descriptor, LockMode mode) {
#ifdef F_OFD_SETLK
  struct flock range {};
  range.l_type = mode == LockMode::kShared ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kLockByte;
  range.l_len = 1;
  if (::fcntl(descriptor, F_OFD_SETLK, &range) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return EAGAIN;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::flock(descriptor,
              (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
    return 0;
  }
  return errno == EWOULDBLOCK ? EAGAIN : errno;
}

// Whether a refused rename can be done instead by rewriting the file where
// it is: a file mounted on its own (EBUSY), another file system (EXDEV), a
// folder that allows no renames (EPERM).
bool renameRefused(int error) {
  return error == EBUSY || error == EXDEV || error == EPERM;
}

class PosixEnv : public Env {
 public:
  PosixEnv() {
    // A closed standard descriptor would be the number the next open gets,
    // and a board file opened on it would receive the report.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
      if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != descriptor) ::close(opened);
      }
    }
    // A file-size limit must end in a write failure the board can report,
    // not in a signal that kills the run half way.
    ::signal(SIGXFSZ, SIG_IGN);
  }

  Date today() override {
    static_assert(sizeof(std::time_t) >= 8,
                  "today's date after January 2038 needs a 64-bit time_t");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

  std::string currentDirectory() override {
    // The shell's logical path, through the links the sysop went by, when
    // it is one and still names this directory.
    const char* logical = std::getenv("PWD");
    if (logical != nullptr && isPlainAbsolutePath(logical)) {
      struct stat here {
      }, named{};
      if (::fstat(boardDirectory(), &here) == 0 &&
          ::stat(logical, &named) == 0 && here.st_dev == named.st_dev &&
          here.st_ino == named.st_ino) {
        return logical;
      }
    }
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return ".";
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
  }

  bool settleBoardAccount(std::string* refusal) override {
    const char* pathTaken = std::getenv("PWD");
    return bbs::settleBoardAccount(boardDirectory(), currentDirectory(),
                                   pathTaken != nullptr ? pathTaken : "",
                                   refusal);
  }

  EntryKind entryKind(const std::string& hostPath) override {
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) != 0) return EntryKind::kNone;
    if (S_ISREG(info.st_mode)) return EntryKind::kFile;
    if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
    return EntryKind::kOther;
  }

  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override {
    DIR* directory = ::opendir(hostPath.c_str());
    if (directory == nullptr) return false;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") visit(name);
    }
    ::closedir(directory);
    return true;
  }

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    return openWith(hostPath, O_RDWR, file);
  }

  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    return openWith(hostPath, O_RDONLY, file);
  }

  Outcome fileFacts(const std::string& hostPath, FollowLinks follow,
                    FileFacts* facts) override {
    struct stat info {};
    const int got = follow == FollowLinks::kYes
                        ? ::stat(hostPath.c_str(), &info)
                        : ::lstat(hostPath.c_str(), &info);
    if (got != 0) return Outcome::Stop(openError(errno), "");
    *facts = FileFacts{};
    facts->kind = S_ISREG(info.st_mode)   ? EntryKind::kFile
                  : S_ISDIR(info.st_mode) ? EntryKind::kDirectory
                                          : EntryKind::kOther;
    if (facts->kind == EntryKind::kOther)
      facts->notAFile = notAFile(info.st_mode);
    facts->size = static_cast<uint64_t>(info.st_size);
    facts->links = static_cast<uint64_t>(info.st_nlink);
    facts->ownedByRunningAccount = info.st_uid == ::geteuid();
    facts->writable = ::access(hostPath.c_str(), W_OK) == 0;
    facts->ownershipCanBeGiven = canGiveOwnership(info);
    facts->secondsSinceWritten =
        static_cast<int64_t>(std::time(nullptr) - info.st_mtime);
    return Outcome();
  }

  std::string finalTarget(const std::string& hostPath) override {
    return bbs::finalTarget(hostPath);
  }

  std::string refusalForRoot(const std::string& hostPath) override {
    return unsafePathForRoot(hostPath);
  }

  bool folderTakesNewFiles(const std::string& hostPath) override {
    return ::access(hostPath.c_str(), W_OK | X_OK) == 0;
  }

  Outcome checkWritable(const std::string& hostPath) override {
    int descriptor = -1;
    struct stat info {};
    const Outcome opened =
        openRegularFile(hostPath, O_WRONLY, &descriptor, &info);
    if (!opened.ok()) {
      if (!opened.explanation().empty()) return opened;
      return opened.explained(errno == ETXTBSY ? "in use by another program"
                                               : "read-only");
    }
    ::close(descriptor);
    return Outcome();
  }

  Outcome lookWritable(const std::string& hostPath) override {
    if (::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0) {
      return Outcome::Stop(kAccessDenied, "")
          .explained(errno == EROFS ? "on a read-only medium" : "read-only");
    }
    struct statvfs info {};
    if (::statvfs(hostPath.c_str(), &info) == 0 &&
        (info.f_flag & ST_RDONLY) != 0) {
      return Outcome::Stop(kAccessDenied, "")
          .explained("on a read-only medium");
    }
    return Outcome();
  }

  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override {
    const int descriptor =
        ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      // Making a file, a missing entry can only be its folder.
      return Outcome::Stop(errno == EEXIST   ? kFileExists
                           : errno == ENOENT ? kPathNotFound
                                             : openError(errno),
                           "");
    }
    if (!giveWhatTheOldFileHas(descriptor, like)) {
      ::close(descriptor);
      ::unlink(hostPath.c_str());
      return Outcome::Stop(kAccessDenied, "");
    }
    *file = std::make_unique<PosixFile>(descriptor, 0);
    return Outcome();
  }

  Outcome renameFile(const std::string& from, const std::string& to, bool,
                     bool* refused) override {
    *refused = false;
    if (::rename(from.c_str(), to.c_str()) == 0) return Outcome();
    const int error = errno;
    *refused = renameRefused(error);
    return Outcome::Stop(openError(error), "");
  }

  void syncFolder(const std::string& hostPath) override {
    syncDirectory(hostPath);
  }

  Outcome removeFile(const std::string& hostPath) override {
    if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
      return Outcome::Stop(openError(errno), "");
    }
    return Outcome();
  }

  uint64_t processId() override { return static_cast<uint64_t>(::getpid()); }

  // A number no process can have may be one of another host's.
  bool processMayRun(uint64_t processId) override {
    if (processId > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) {
      return true;
    }
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
  }

  Outcome tryLock(const std::string& hostPath, LockMode mode,
                  std::unique_ptr<BoardLock>* lock) override {
    // Opened as the file itself would be: never a device, never through a
    // folder another account could have planted a link in, as root.
    if (std::string why = unsafePathForRoot(hostPath); !why.empty()) {
      return Outcome::Stop(kAccessDenied, "").explained(why);
    }
    int descriptor = -1;
    struct stat info {};
    if (Outcome opened = openRegularFile(
            hostPath, mode == LockMode::kShared ? O_RDONLY : O_RDWR,
            &descriptor, &info);
        !opened.ok()) {
      return opened;
    }
    const int error = lockOnce(descriptor, mode);
    if (error != 0) {
      ::close(descriptor);
      return Outcome::Stop(error == EAGAIN ? kBoardBusy : kAccessDenied, "");
    }
    *lock = std::make_unique<PosixBoardLock>(descriptor);
    return Outcome();
  }

  void findFileHolders(std::span<const HostFile* const> files,
                       FileHolders* found) override {
    std::vector<struct stat> facts;
    for (const HostFile* file : files) {
      const auto* own = dynamic_cast<const PosixFile*>(file);
      struct stat info {};
      // A file this host did not open stands for no file: inode 0.
      if (own == nullptr || ::fstat(own->descriptor(), &info) != 0) info = {};
      facts.push_back(info);
    }
    findFileHoldersIn("/proc", ::getpid(), facts, found);
  }

  void holdInterrupts(bool hold) override {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signalNumber : kInterruptSignals) {
      sigaddset(&interrupts, signalNumber);
    }
    ::sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &interrupts, nullptr);
  }

  std::optional<DriveSpace> driveSpace(int driveNumber) override {
    if (!drives_) drives_ = surveyHostDrives(currentDirectory());
    const int index = driveNumber - kDriveC;
    if (index < 0 || index >= static_cast<int>(drives_->size())) {
      return std::nullopt;
    }
    return (*drives_)[static_cast<size_t>(index)];
  }

  std::optional<DriveSpace> folderSpace(const std::string& hostPath) override {
    struct statvfs info {};
    if (::statvfs(hostPath.c_str(), &info) != 0) return std::nullopt;
    return spaceFromCounts(info.f_blocks, info.f_bavail, info.f_frsize,
                           info.f_bsize);
  }

  std::string realPath(const std::string& hostPath) override {
    char* resolved = ::realpath(hostPath.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string path = resolved;
    std::free(resolved);
    return path;
  }

  std::optional<std::string> environmentVariable(
      const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  void pause(int64_t microseconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }

  ProgramEnd runProgram(const std::string& program,
                        const std::vector<std::string>& arguments) override {
    return runChildProgram(program, arguments);
  }
  void watchStopRequests() override { watchStopSignals(); }
  bool stopRequested() override { return stopSignalCame(); }
  std::string programFolder() override { return ownProgramFolder(); }
  bool runsAsSuperuser() override { return ::geteuid() == 0; }

 private:
  // The directory the run was started in, the board directory, held open
  // from the first use to the end of the run: whose board it is, and
  // whether a name still leads to it, are decided on this handle.
  int boardDirectory() {
    if (boardDirectory_ < 0) {
      boardDirectory_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return boardDirectory_;
  }

  Outcome openWith(const std::string& hostPath, int access,
                   std::unique_ptr<HostFile>* file) {
    // As root, not even read where another account could have put a link
    // to root's own files: a preview would show them.
    if (std::string why = unsafePathForRoot(hostPath); !why.empty()) {
      return Outcome::Stop(kAccessDenied, "").explained(why);
    }
    int descriptor = -1;
    struct stat info {};
    if (Outcome opened = openRegularFile(hostPath, access, &descriptor, &info);
        !opened.ok()) {
      return opened;
    }
    *file = std::make_unique<PosixFile>(descriptor,
                                        static_cast<uint64_t>(info.st_size));
    return Outcome();
  }

  std::optional<std::vector<DriveSpace>> drives_;
  int boardDirectory_ = -1;
};

}  // namespace

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace bbs
