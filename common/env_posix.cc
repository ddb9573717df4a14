// The host services on POSIX systems (Linux and the like).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/drives_posix.h"
#include "common/env.h"

namespace bbs {

namespace {

// Board error number for a failed open or create.
int openError(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    // The trouble lies in the path and not in its last name: with FILE a regular file, opening
    // FILE/USER.LST gives ENOTDIR and so "path not found".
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

// Owns the descriptor from construction and closes it on destruction. Reads and writes pass their
// own offset to pread and pwrite, so no shared file position has to be kept right between calls.
class PosixFile : public HostFile {
 public:
  PosixFile(int descriptor, uint64_t size)
      : descriptor_(descriptor), size_(size) {}
  ~PosixFile() override { ::close(descriptor_); }

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    *got = 0;
    // One pread may deliver less than was asked, so the loop goes on until the buffer is full or a
    // read returns 0 at the end of the file. That end is no error: the caller sees it as *got
    // below length.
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
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(descriptor_, bytes + done, length - done,
                                 static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Outcome::Stop(kWriteFailed, "");
      done += static_cast<size_t>(n);
    }
    // Only a write past the old end changes the size: with 100 bytes, writing 20 at offset 90
    // gives 110, while writing 20 at offset 10 leaves 100.
    size_ = std::max(size_, offset + length);
    return Outcome();
  }

  uint64_t size() const override { return size_; }

  Outcome sync() override {
    if (::fsync(descriptor_) != 0) return Outcome::Stop(kWriteFailed, "");
    return Outcome();
  }

 private:
  int descriptor_;
  uint64_t size_;
};

// The directory part in a form open() accepts: "NAMES.LST" gives ".", "/NAMES.LST" gives "/", and
// "/bbs/NAMES.LST" gives "/bbs".
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Owns the temporary file by its name. Until commit() succeeds, destruction unlinks that file,
// which also cleans up after a failed rename.
class PosixPendingReplacement : public PendingReplacement {
 public:
  PosixPendingReplacement(std::string temporaryPath, std::string targetPath)
      : temporaryPath_(std::move(temporaryPath)),
        targetPath_(std::move(targetPath)) {}
  ~PosixPendingReplacement() override {
    if (!committed_) ::unlink(temporaryPath_.c_str());
  }

  Outcome commit() override {
    // rename() swaps the name in one step, so a reader opening the target finds either the old
    // content or the new, never a mixture.
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
      return Outcome::Stop(openError(errno), "");
    }
    committed_ = true;
    // Make the new name itself durable; a failure here loses nothing.
    const int directory =
        ::open(directoryOf(targetPath_).c_str(), O_RDONLY | O_CLOEXEC);
    if (directory >= 0) {
      ::fsync(directory);
      ::close(directory);
    }
    return Outcome();
  }

 private:
  std::string temporaryPath_;
  std::string targetPath_;
  bool committed_ = false;
};

// The mask can only be read by setting another, so it is put straight back. With a mask of 022 a
// new file gets 0666 & ~022 = 0644.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// write() may take only part of the data, so the rest is offered again until all is written. A
// signal that interrupts it before any byte is written just means another try.
bool writeAll(int descriptor, std::string_view contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n =
        ::write(descriptor, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class PosixEnv : public Env {
 public:
  PosixEnv() {
    // A file-size limit must end in a write failure the board can report,
    // not in a signal that kills the run half way.
    ::signal(SIGXFSZ, SIG_IGN);
  }

  Date today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

  std::string currentDirectory() override {
    std::string buffer(4096, '\0');
    // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and so on. Any
    // other failure yields ".", which still works as a path.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return ".";
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
  }

  EntryKind entryKind(const std::string& hostPath) override {
    struct stat info {};
    // stat() follows symbolic links, so a link is classed by what it points to, and a dangling one
    // counts as nothing there.
    if (::stat(hostPath.c_str(), &info) != 0) return EntryKind::kNone;
    if (S_ISREG(info.st_mode)) return EntryKind::kFile;
    if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
    return EntryKind::kOther;
  }

  std::vector<std::string> listDirectory(const std::string& hostPath) override {
    std::vector<std::string> names;
    DIR* directory = ::opendir(hostPath.c_str());
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    return names;
  }

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    const int descriptor = ::open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return Outcome::Stop(openError(errno), "");
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(descriptor);
      return Outcome::Stop(kAccessDenied, "");
    }
    *file = std::make_unique<PosixFile>(descriptor,
                                        static_cast<uint64_t>(info.st_size));
    return Outcome();
  }

  Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) override {
    // The new file keeps the old one's permission bits and owner; a new
    // file gets the bits an ordinary create would give it.
    mode_t mode = 0666 & ~currentUmask();
    struct stat info {};
    const bool replacing = ::stat(hostPath.c_str(), &info) == 0;
    if (replacing) {
      // This has to be asked explicitly: rename() needs write permission on the directory, not on
      // the file, and would replace a read-only file without complaint.
      if (S_ISDIR(info.st_mode) || ::access(hostPath.c_str(), W_OK) != 0) {
        return Outcome::Stop(kAccessDenied, "");
      }
      mode = info.st_mode & 07777;
    }
    const size_t slash = hostPath.rfind('/');
    const std::string name =
        slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    // The temporary file lies in the target's own directory because rename() cannot cross file
    // systems. mkstemp() overwrites the six X characters in this string with a unique ending, so
    // the string must be passed on only after that call.
    std::string temporary = directoryOf(hostPath) + "/." + name + ".new-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
      // Creating a file, a missing entry can only be its directory.
      return Outcome::Stop(errno == ENOENT ? kPathNotFound : openError(errno),
                           "");
    }
    // From here the temporary file has an owner, so the error return below removes it without
    // further code.
    auto replacement =
        std::make_unique<PosixPendingReplacement>(temporary, hostPath);
    // Run by root from a nightly event, the new file must still belong to
    // the board's own user, or the board could no longer write it. Only
    // root may give a file away; for anybody else it is theirs already.
    if (replacing && ::geteuid() == 0 &&
        ::fchown(descriptor, info.st_uid, info.st_gid) != 0) {
      // Still a whole, correct file; only its owner is root's.
    }
    // The mode is set after the change of owner, since changing the owner may clear the
    // set-user-ID and set-group-ID bits. The flush comes last, so that content and mode are on
    // disk before commit() can put the file in place.
    const bool written = writeAll(descriptor, contents) &&
                         ::fchmod(descriptor, mode) == 0 &&
                         ::fsync(descriptor) == 0;
    // Closed whether or not the writing succeeded, and checked as well, because some file systems
    // report a write error only at this point.
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) return Outcome::Stop(kWriteFailed, "");
    *pending = std::move(replacement);
    return Outcome();
  }

  void removeLeftoverReplacements(const std::string&) override {}

  std::optional<DriveSpace> driveSpace(int driveNumber) override {
    // The survey runs on the first call and its figures serve every later one. Number 3 maps to
    // index 0, which is C:, and 4 to index 1, which is D:.
    if (!drives_) drives_ = surveyHostDrives(currentDirectory());
    const int index = driveNumber - 3;
    if (index < 0 || index >= static_cast<int>(drives_->size())) {
      return std::nullopt;
    }
    return (*drives_)[static_cast<size_t>(index)];
  }

  bool outputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

  void writeOutput(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }

  void flushOutput() override { std::fflush(stdout); }

  void pause(int64_t microseconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }

  void setInterruptText(std::string_view bytes) override {
    interruptText().assign(bytes);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction action {};
      action.sa_handler = onInterrupt;
      // The default action is back in force when the handler starts, so the raise() at its end
      // terminates the program with the original signal instead of entering the handler again. The
      // text is stored before any handler is installed, so the handler finds it ready.
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signalNumber, &action, nullptr);
    }
  }

 private:
  static std::string& interruptText() {
    static std::string text;
    return text;
  }

  static void onInterrupt(int signalNumber) {
    const std::string& text = interruptText();
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
    ::raise(signalNumber);
  }

  // Unset means not surveyed yet; an empty list means the survey found nothing and is not
  // repeated.
  std::optional<std::vector<DriveSpace>> drives_;
};

}  // namespace

// Built on the first call, which is also when SIGXFSZ starts to be ignored. The object is static,
// so callers must not delete the pointer.
Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace bbs
