// The host services on Windows. Paths are UTF-8 inside the programs and
// UTF-16 at the Windows interface.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/host/console_interrupts_windows.h"
#include "common/host/drive_letters.h"
#include "common/host/env.h"
#include "common/host/replacement_names.h"
#include "common/host/utf16_windows.h"

namespace bbs {

std::wstring toUtf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        result.data(), length);
  return result;
}

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                           static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        result.data(), length, nullptr, nullptr);
  return result;
}

namespace {

// Board error number for a failed open or create.
int openError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kWriteFailed;
    default:  // access denied, sharing and lock violations, write protect
      return kAccessDenied;
  }
}

// The most bytes one ReadFile or WriteFile is asked for: the count is a
// DWORD, and a size_t beyond it must never be cut short to a few bytes.
constexpr size_t kMostAtOnce = size_t{1} << 30;

// The part of `remaining` bytes one call moves.
DWORD chunkOf(size_t remaining) {
  return static_cast<DWORD>(std::min(remaining, kMostAtOnce));
}

// Writes all `length` bytes of `bytes` at `offset` of `file`.
bool writeAllAt(HANDLE file, uint64_t offset, const char* bytes,
                size_t length) {
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD count = chunkOf(length - done);
    DWORD written = 0;
    if (!::WriteFile(file, bytes + done, count, &written, &at) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

class WindowsFile : public HostFile {
 public:
  WindowsFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~WindowsFile() override { ::CloseHandle(handle_); }

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    *got = 0;
    while (*got < length) {
      OVERLAPPED at{};
      const uint64_t position = offset + *got;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD read = 0;
      if (!::ReadFile(handle_, out + *got, chunkOf(length - *got), &read,
                      &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return Outcome::Stop(kReadPastEnd, "");
      }
      if (read == 0) break;
      *got += read;
    }
    return Outcome();
  }

  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    if (!writeAllAt(handle_, offset, reinterpret_cast<const char*>(bytes),
                    length)) {
      return Outcome::Stop(kWriteFailed, "");
    }
    if (offset + length > size_) size_ = offset + length;
    return Outcome();
  }

  uint64_t size() const override { return size_; }

  Outcome sync() override {
    if (!::FlushFileBuffers(handle_)) return Outcome::Stop(kWriteFailed, "");
    return Outcome();
  }

 private:
  HANDLE handle_;
  uint64_t size_;
};

bool setLength(HANDLE file, uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end,
                                      sizeof end) != 0;
}

bool setAllocation(HANDLE file, uint64_t length) {
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(file, FileAllocationInfo, &allocation,
                                      sizeof allocation) != 0;
}

bool isDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// The folder part and the name part of a path, split at its last separator;
// the folder is empty for a bare name.
struct PathParts {
  std::wstring folder;
  std::wstring name;
};

PathParts splitPath(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return PathParts{L"", path};
  return PathParts{path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The path of the file `file` finally names, every link on the way
// followed; `fallback` when Windows cannot tell.
std::wstring finalPathOf(HANDLE file, const std::wstring& fallback) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return fallback;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// New content written and flushed beside the file it replaces, put in its
// place by commit(): ReplaceFileW over an existing file, which keeps that
// file's attributes, security and short name, or a plain rename for a file
// the board does not have yet.
class BesidePendingReplacement : public PendingReplacement {
 public:
  BesidePendingReplacement(std::wstring newPath, std::wstring targetPath,
                           bool targetExists)
      : newPath_(std::move(newPath)),
        targetPath_(std::move(targetPath)),
        targetExists_(targetExists) {}
  ~BesidePendingReplacement() override {
    if (!keepNewFile_) ::DeleteFileW(newPath_.c_str());
  }

  Outcome commit() override {
    if (!targetExists_) {
      // Not MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile is
      // somebody else's and stays.
      if (!::MoveFileExW(newPath_.c_str(), targetPath_.c_str(),
                         MOVEFILE_WRITE_THROUGH)) {
        return Outcome::Stop(openError(::GetLastError()), "");
      }
      keepNewFile_ = true;
      return Outcome();
    }
    if (::ReplaceFileW(targetPath_.c_str(), newPath_.c_str(), nullptr, 0,
                       nullptr, nullptr)) {
      keepNewFile_ = true;
      flushTarget();
      return Outcome();
    }
    const DWORD error = ::GetLastError();
    if (::GetFileAttributesW(targetPath_.c_str()) == INVALID_FILE_ATTRIBUTES &&
        ::GetLastError() == ERROR_FILE_NOT_FOUND) {
      // The old file is gone, removed meanwhile or by ReplaceFileW itself,
      // and the new content is still under its own name: it is now the only
      // copy of the file, so it is moved into place or, failing that, kept
      // where it is.
      keepNewFile_ = true;
      if (::MoveFileExW(newPath_.c_str(), targetPath_.c_str(),
                        MOVEFILE_WRITE_THROUGH)) {
        return Outcome();
      }
      return Outcome::Stop(kWriteFailed, "");
    }
    return Outcome::Stop(isDiskFull(error) ? kWriteFailed : openError(error),
                         "");
  }

 private:
  // Puts the file's new entry on the disk; the content is there already,
  // so a failure here loses nothing.
  void flushTarget() {
    const HANDLE file =
        ::CreateFileW(targetPath_.c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
  }

  std::wstring newPath_;
  std::wstring targetPath_;
  bool targetExists_;
  bool keepNewFile_ = false;
};

// The old file rewritten in place by commit(), for a file with other hard
// links (which a new file would cut off) or in a folder where no new file
// can be made. Preparing made sure the disk holds the longer of the old and
// the new content.
class InPlacePendingReplacement : public PendingReplacement {
 public:
  InPlacePendingReplacement(HANDLE file, uint64_t oldLength,
                            std::string_view contents)
      : file_(file), oldLength_(oldLength), contents_(contents) {}
  ~InPlacePendingReplacement() override {
    // Hand back room reserved and never used; the bytes were never touched.
    if (!committed_ && contents_.size() > oldLength_) {
      setAllocation(file_, oldLength_);
    }
    ::CloseHandle(file_);
  }

  Outcome commit() override {
    if (committed_) return Outcome();
    committed_ = true;
    const bool done =
        writeAllAt(file_, 0, contents_.data(), contents_.size()) &&
        ::FlushFileBuffers(file_) && setLength(file_, contents_.size()) &&
        ::FlushFileBuffers(file_);
    if (!done) return Outcome::Stop(kWriteFailed, "");
    return Outcome();
  }

 private:
  HANDLE file_;
  uint64_t oldLength_;
  std::string contents_;
  bool committed_ = false;
};

// Makes sure the disk holds `newLength` bytes for `file`, now `oldLength`
// long, leaving its bytes and length as they are. Reserves the room where
// the file system can; elsewhere it writes zeros past the end and cuts them
// off again, which at least finds a disk that is already full. Gives the
// board error number, 0 when there is room.
int reserveRoom(HANDLE file, uint64_t oldLength, uint64_t newLength) {
  if (newLength <= oldLength) return 0;
  if (setAllocation(file, newLength)) return 0;
  if (isDiskFull(::GetLastError())) return kWriteFailed;
  const std::string zeros(
      static_cast<size_t>(std::min<uint64_t>(newLength - oldLength, 65536)),
      '\0');
  bool written = true;
  for (uint64_t at = oldLength; written && at < newLength;) {
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(newLength - at, zeros.size()));
    written = writeAllAt(file, at, zeros.data(), count);
    at += count;
  }
  written = written && ::FlushFileBuffers(file);
  const bool restored = setLength(file, oldLength);
  return written && restored ? 0 : kWriteFailed;
}

// Creates the file for new content of `target` beside it, with `attributes`.
// Gives the handle and its path, or INVALID_HANDLE_VALUE with the last
// error set.
HANDLE createBeside(const std::wstring& target, DWORD attributes,
                    std::wstring* newPath) {
  static std::atomic<unsigned> made{0};
  const PathParts parts = splitPath(target);
  const std::string name = toUtf8(parts.name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *newPath =
        parts.folder + toUtf16(replacementNameFor(name, ::GetCurrentProcessId(),
                                                  std::to_string(made++)));
    const HANDLE file = ::CreateFileW(newPath->c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Whether process `processId` may still be running: only a process that
// Windows says is gone, or has ended, is not.
bool processMayRun(uint64_t processId) {
  if (processId == ::GetCurrentProcessId()) return true;
  if (processId > MAXDWORD) return false;  // no Windows process has it
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(processId));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  const bool running =
      !::GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

// Whether a file last written at `written` is more than `seconds` old at
// `now`.
bool olderThan(const FILETIME& written, const FILETIME& now, int64_t seconds) {
  constexpr int64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns
  const auto ticks = [](const FILETIME& time) {
    return static_cast<int64_t>(
        (static_cast<uint64_t>(time.dwHighDateTime) << 32) |
        time.dwLowDateTime);
  };
  return ticks(now) - ticks(written) > seconds * kTicksPerSecond;
}

// Where the board's run lock lies: one byte just below 2 GiB, far past the
// end of any USER.LST, as on POSIX hosts, so that both lock the same byte
// of a shared board.
constexpr uint64_t kLockByte = 0x7FFFFF00;

// The run lock: LockFileEx on the byte, held by this handle of the file.
class WindowsBoardLock : public BoardLock {
 public:
  explicit WindowsBoardLock(HANDLE file) : file_(file) {}
  ~WindowsBoardLock() override {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(kLockByte & 0xFFFFFFFF);
    place.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
    ::UnlockFileEx(file_, 0, 1, 0, &place);
    ::CloseHandle(file_);
  }

 private:
  HANDLE file_;
};

class WindowsEnv : public Env {
 public:
  // The programs run as whoever started them.
  bool settleBoardAccount(std::string*) override { return true; }

  Date today() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return Date{now.wYear, now.wMonth, now.wDay};
  }

  std::string currentDirectory() override {
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
    buffer.resize(written);
    return toUtf8(buffer);
  }

  EntryKind entryKind(const std::string& hostPath) override {
    const DWORD attributes = ::GetFileAttributesW(toUtf16(hostPath).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
    return EntryKind::kFile;
  }

  std::vector<std::string> listDirectory(const std::string& hostPath) override {
    std::vector<std::string> names;
    std::wstring pattern = toUtf16(hostPath);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
      pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(toUtf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    // Read-only means read-only, even to an account that Windows (or Wine
    // run as root) would let write it.
    const DWORD attributes = ::GetFileAttributesW(toUtf16(hostPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      return Outcome::Stop(kAccessDenied, "");
    }
    // Shared for deleting too, as a POSIX descriptor is: while one run
    // reads STATUS.DAT at its start, another that holds the board may
    // still put its new STATUS.DAT in place.
    return openWith(hostPath, GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    file);
  }

  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    // The board may go on writing or replacing the file meanwhile.
    return openWith(hostPath, GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    file);
  }

  Outcome openWith(const std::string& hostPath, DWORD access, DWORD sharing,
                   std::unique_ptr<HostFile>* file) {
    const HANDLE handle =
        ::CreateFileW(toUtf16(hostPath).c_str(), access, sharing, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return Outcome::Stop(openError(::GetLastError()), "");
    }
    LARGE_INTEGER size{};
    ::GetFileSizeEx(handle, &size);
    *file = std::make_unique<WindowsFile>(handle,
                                          static_cast<uint64_t>(size.QuadPart));
    return Outcome();
  }

  Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) override {
    const std::wstring path = toUtf16(hostPath);
    // Opened for writing, so that a file the board may not write is refused
    // here; without FILE_FLAG_OPEN_REPARSE_POINT, so that a link is
    // followed to the file it finally names.
    const HANDLE target =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) {
        return Outcome::Stop(openError(error), "");
      }
      return prepareBeside(path, false, FILE_ATTRIBUTE_NORMAL, contents,
                           pending);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(target, &info) ||
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      ::CloseHandle(target);
      return Outcome::Stop(kAccessDenied, "");
    }
    const std::wstring finalPath = finalPathOf(target, path);
    if (info.nNumberOfLinks <= 1) {
      // The new file starts with the old one's Hidden and System bits, so
      // that they stay whatever ReplaceFileW carries over.
      constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
      const DWORD attributes = info.dwFileAttributes & kKept;
      const Outcome beside = prepareBeside(
          finalPath, true, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL,
          contents, pending);
      if (beside.errorNumber() != kAccessDenied) {
        ::CloseHandle(target);
        return beside;
      }
      // No new file can be made in the file's folder: rewrite it in place.
    }
    const uint64_t oldLength =
        (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const int reserved = reserveRoom(target, oldLength, contents.size());
    if (reserved != 0) {
      ::CloseHandle(target);
      return Outcome::Stop(reserved, "");
    }
    *pending = std::make_unique<InPlacePendingReplacement>(target, oldLength,
                                                           contents);
    return Outcome();
  }

  Outcome checkReplaceable(const std::string& hostPath,
                           std::string* reason) override {
    const std::wstring path = toUtf16(hostPath);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const std::wstring folder = splitPath(path).folder;
      const DWORD folderAttributes = folder.empty()
                                         ? FILE_ATTRIBUTE_DIRECTORY
                                         : ::GetFileAttributesW(folder.c_str());
      if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
          !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = "its folder is missing";
        return Outcome::Stop(kPathNotFound, "");
      }
      return Outcome();
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      *reason = "a directory";
      return Outcome::Stop(kAccessDenied, "");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      *reason = "read-only";
      return Outcome::Stop(kAccessDenied, "");
    }
    // ReplaceFileW needs to write the file and to delete it: a program that
    // holds it open without sharing either stops the replacement.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      *reason =
          error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
              ? "in use by another program"
              : "read-only";
      return Outcome::Stop(kAccessDenied, "");
    }
    ::CloseHandle(file);
    return Outcome();
  }

  Outcome removeFile(const std::string& hostPath) override {
    if (!::DeleteFileW(toUtf16(hostPath).c_str())) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return Outcome::Stop(kAccessDenied, "");
      }
    }
    return Outcome();
  }

  void removeLeftoverReplacements(const std::string& hostPath) override {
    // New content lies beside the file the path finally names.
    std::wstring path = toUtf16(hostPath);
    const HANDLE file = ::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path = finalPathOf(file, path);
      ::CloseHandle(file);
    }
    const std::wstring folder = splitPath(path).folder;
    if (folder.empty()) return;
    const std::wstring pattern = folder + L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    std::vector<std::wstring> leftovers;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::optional<uint64_t> writer =
          replacementWriter(toUtf8(found.cFileName));
      if (!writer) continue;
      const bool left = *writer == 0 ? olderThan(found.ftLastWriteTime, now,
                                                 kUnnamedLeftoverAge)
                                     : !processMayRun(*writer);
      if (left) leftovers.push_back(folder + found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // A leftover that cannot go now is tried again by the next run.
    for (const std::wstring& leftover : leftovers) {
      ::DeleteFileW(leftover.c_str());
    }
  }

  // The letters that exist, from GetLogicalDrives; one without a medium
  // is a drive of size 0, and the survey goes on past it.
  std::optional<DriveSpace> driveSpace(int driveNumber) override {
    if (!drives_) {
      // An empty drive must not ask the sysop to insert a disk.
      const UINT oldErrorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
      drives_ = letteredDrives(
          static_cast<uint32_t>(::GetLogicalDrives()),
          [](int drive) -> std::optional<DriveSpace> {
            const std::wstring root = {static_cast<wchar_t>(L'A' + drive - 1),
                                       L':', L'\\'};
            ULARGE_INTEGER available{}, total{}, totalFree{};
            if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total,
                                       &totalFree)) {
              return std::nullopt;
            }
            return DriveSpace{total.QuadPart, available.QuadPart};
          },
          [](int drive) -> std::optional<std::string> {
            const std::wstring root = {static_cast<wchar_t>(L'A' + drive - 1),
                                       L':', L'\\'};
            DWORD serial = 0;
            if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial,
                                         nullptr, nullptr, nullptr, 0)) {
              return std::nullopt;
            }
            return std::to_string(serial);
          });
      ::SetErrorMode(oldErrorMode);
    }
    const int index = driveNumber - kDriveC;
    if (index < 0 || index >= static_cast<int>(drives_->size())) {
      return std::nullopt;
    }
    return (*drives_)[static_cast<size_t>(index)];
  }

  std::optional<DriveSpace> folderSpace(const std::string& hostPath) override {
    std::wstring folder = toUtf16(hostPath);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
      folder += L'\\';
    }
    const UINT oldErrorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    const bool asked = ::GetDiskFreeSpaceExW(folder.c_str(), &available, &total,
                                             &totalFree) != 0;
    ::SetErrorMode(oldErrorMode);
    if (!asked) return std::nullopt;
    return DriveSpace{total.QuadPart, available.QuadPart};
  }

  std::string realPath(const std::string& hostPath) override {
    const std::wstring path = toUtf16(hostPath);
    const HANDLE entry = ::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return "";
    std::wstring finalPath = finalPathOf(entry, path);
    ::CloseHandle(entry);
    // "\\?\C:\..." and "\\?\UNC\server\..." as paths are written.
    if (finalPath.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      finalPath = L"\\" + finalPath.substr(7);
    } else if (finalPath.rfind(L"\\\\?\\", 0) == 0) {
      finalPath = finalPath.substr(4);
    }
    return toUtf8(finalPath);
  }

  std::optional<std::string> environmentVariable(
      const std::string& name) override {
    const std::wstring wideName = toUtf16(name);
    const DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
    value.resize(written);
    return toUtf8(value);
  }

  Outcome tryLock(const std::string& hostPath, LockMode mode,
                  std::unique_ptr<BoardLock>* lock) override {
    const bool shared = mode == LockMode::kShared;
    const HANDLE file =
        ::CreateFileW(toUtf16(hostPath).c_str(),
                      shared ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return Outcome::Stop(openError(::GetLastError()), "");
    }
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(kLockByte & 0xFFFFFFFF);
    place.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
    if (!::LockFileEx(file, flags, 0, 1, 0, &place)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      return Outcome::Stop(
          error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
              ? kBoardBusy
              : kAccessDenied,
          "");
    }
    *lock = std::make_unique<WindowsBoardLock>(file);
    return Outcome();
  }

  void holdInterrupts(bool hold) override { holdConsoleInterrupts(hold); }

  void pause(int64_t microseconds) override {
    ::Sleep(static_cast<DWORD>((microseconds + 500) / 1000));
  }

 private:
  // Writes `contents` and flushes it to a new file beside `target`, to be
  // put in its place by the pending replacement.
  static Outcome prepareBeside(const std::wstring& target, bool targetExists,
                               DWORD attributes, std::string_view contents,
                               std::unique_ptr<PendingReplacement>* pending) {
    std::wstring newPath;
    const HANDLE file = createBeside(target, attributes, &newPath);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // Making a file, a missing entry can only be its folder.
      return Outcome::Stop(
          error == ERROR_FILE_NOT_FOUND ? kPathNotFound : openError(error), "");
    }
    auto replacement = std::make_unique<BesidePendingReplacement>(
        newPath, target, targetExists);
    const bool written =
        writeAllAt(file, 0, contents.data(), contents.size()) &&
        ::FlushFileBuffers(file);
    const bool closed = ::CloseHandle(file) != 0;
    if (!written || !closed) return Outcome::Stop(kWriteFailed, "");
    *pending = std::move(replacement);
    return Outcome();
  }

  std::optional<std::vector<DriveSpace>> drives_;
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv env;
  return &env;
}

}  // namespace bbs
