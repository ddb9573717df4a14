// The host services on Windows. Paths are UTF-8 inside the programs and
// UTF-16 at the Windows interface.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/host/child_programs_windows.h"
#include "common/host/console_interrupts_windows.h"
#include "common/host/drive_letters.h"
#include "common/host/env.h"
#include "common/host/file_holders_windows.h"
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

// Makes sure the disk holds `newLength` bytes for `file`, now `oldLength`
// long, leaving its bytes and length as they are. Reserves the room where
// the file system can; elsewhere it writes zeros past the end and cuts them
// off again, which at least finds a disk that is already full. Gives the
// board error number, 0 when there is room.
int reserveRoomFor(HANDLE file, uint64_t oldLength, uint64_t newLength) {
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

  Outcome truncate(uint64_t length) override {
    if (!setLength(handle_, length)) return Outcome::Stop(kWriteFailed, "");
    size_ = std::min(size_, length);
    return Outcome();
  }

  Outcome reserveRoom(uint64_t length) override {
    const int reserved = reserveRoomFor(handle_, size_, length);
    if (reserved != 0) return Outcome::Stop(reserved, "");
    if (length > size_) {
      reserved_ = true;
      reservedFrom_ = size_;
    }
    return Outcome();
  }

  // Hands back room reserved and never used; the bytes were never touched.
  void releaseRoom() override {
    if (reserved_) setAllocation(handle_, reservedFrom_);
    reserved_ = false;
  }

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
  uint64_t size_;
  bool reserved_ = false;
  uint64_t reservedFrom_ = 0;
};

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

// Whether the final path `finalPath` Windows gives (with its \\?\ prefix)
// is the full path of `path` itself, as where no link is on the way.
bool namesItself(const std::wstring& finalPath, const std::wstring& path) {
  std::wstring plain = finalPath;
  if (plain.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    plain = L"\\" + plain.substr(7);
  } else if (plain.rfind(L"\\\\?\\", 0) == 0) {
    plain = plain.substr(4);
  }
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(
      path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return false;
  full.resize(length);
  return ::CompareStringOrdinal(plain.c_str(), static_cast<int>(plain.size()),
                                full.c_str(), static_cast<int>(full.size()),
                                TRUE) == CSTR_EQUAL;
}

// A folder held open so that no program may rename or remove it.
class WindowsFolderHold : public FolderHold {
 public:
  explicit WindowsFolderHold(HANDLE folder) : folder_(folder) {}
  ~WindowsFolderHold() override { ::CloseHandle(folder_); }

 private:
  HANDLE folder_;
};

// Seconds from `written` to now.
int64_t secondsSince(const FILETIME& written) {
  constexpr int64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns
  const auto ticks = [](const FILETIME& time) {
    return static_cast<int64_t>(
        (static_cast<uint64_t>(time.dwHighDateTime) << 32) |
        time.dwLowDateTime);
  };
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return (ticks(now) - ticks(written)) / kTicksPerSecond;
}

// A handle that only asks about the entry at `path` (a folder too), the
// entry itself when `flags` holds FILE_FLAG_OPEN_REPARSE_POINT;
// INVALID_HANDLE_VALUE with the last error set when there is none.
HANDLE openToAsk(const std::wstring& path, DWORD flags = 0) {
  return ::CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The attributes a new file for `like` starts with: its Hidden, System,
// Archive and not-indexed bits, so that they stay whatever ReplaceFileW
// carries over.
DWORD attributesFor(const std::string* like) {
  if (like == nullptr) return FILE_ATTRIBUTE_NORMAL;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = ::GetFileAttributesW(toUtf16(*like).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kKept) == 0) {
    return FILE_ATTRIBUTE_NORMAL;
  }
  return attributes & kKept;
}

// Puts the file's new entry on the disk after ReplaceFileW; the content is
// there already, so a failure here loses nothing.
void flushFile(const std::wstring& path) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(file);
  ::CloseHandle(file);
}

// Puts `from` in place of the existing `to` with ReplaceFileW, which keeps
// the old file's attributes, security and short name.
Outcome replaceWith(const std::wstring& from, const std::wstring& to) {
  if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr)) {
    flushFile(to);
    return Outcome();
  }
  const DWORD error = ::GetLastError();
  if (::GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES &&
      ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    // The old file is gone, removed meanwhile or by ReplaceFileW itself,
    // and the new content is still under its own name: it is moved into
    // place or, failing that, stays where it is (the caller keeps it).
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return Outcome();
    }
    return Outcome::Stop(kWriteFailed, "");
  }
  return Outcome::Stop(isDiskFull(error) ? kWriteFailed : openError(error), "");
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

  std::unique_ptr<FolderHold> holdFolder(const std::string& hostPath) override {
    // Open for nothing but being held, shared for reading and writing but
    // not for deletion, which a rename of the folder needs as well.
    const HANDLE folder = ::CreateFileW(
        toUtf16(hostPath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WindowsFolderHold>(folder);
  }

  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override {
    std::wstring pattern = toUtf16(hostPath);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
      pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") visit(toUtf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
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

  Outcome fileFacts(const std::string& hostPath, FollowLinks follow,
                    FileFacts* facts) override {
    const HANDLE entry = openToAsk(
        toUtf16(hostPath),
        follow == FollowLinks::kYes ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE) {
      return Outcome::Stop(openError(::GetLastError()), "");
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool asked = ::GetFileInformationByHandle(entry, &info) != 0;
    ::CloseHandle(entry);
    if (!asked) return Outcome::Stop(kAccessDenied, "");
    *facts = FileFacts{};
    const DWORD attributes = info.dwFileAttributes;
    facts->kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY)       ? EntryKind::kDirectory
        : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kOther
                                                      : EntryKind::kFile;
    if (facts->kind == EntryKind::kOther)
      facts->notAFile = "a link, not a file";
    facts->size =
        (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts->links = info.nNumberOfLinks;
    facts->writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    facts->secondsSinceWritten = secondsSince(info.ftLastWriteTime);
    return Outcome();
  }

  std::string finalTarget(const std::string& hostPath) override {
    const std::wstring path = toUtf16(hostPath);
    const HANDLE entry = openToAsk(path);
    if (entry == INVALID_HANDLE_VALUE) return hostPath;
    const std::wstring finalPath = finalPathOf(entry, path);
    ::CloseHandle(entry);
    // Where nothing is linked, the path itself, as the run names it.
    return namesItself(finalPath, path) ? hostPath : toUtf8(finalPath);
  }

  // Windows has no root whose runs others could lead astray with links.
  std::string refusalForRoot(const std::string&) override { return ""; }

  // Only making one tells.
  bool folderTakesNewFiles(const std::string&) override { return true; }

  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override {
    const HANDLE made =
        ::CreateFileW(toUtf16(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, CREATE_NEW, attributesFor(like), nullptr);
    if (made == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // Making a file, a missing entry can only be its folder.
      return Outcome::Stop(
          error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
              ? kFileExists
          : error == ERROR_FILE_NOT_FOUND ? kPathNotFound
                                          : openError(error),
          "");
    }
    *file = std::make_unique<WindowsFile>(made, 0);
    return Outcome();
  }

  Outcome lookWritable(const std::string& hostPath) override {
    const DWORD attributes = ::GetFileAttributesW(toUtf16(hostPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Outcome::Stop(kAccessDenied, "").explained("read-only");
    }
    return Outcome();
  }

  Outcome checkWritable(const std::string& hostPath) override {
    const std::wstring path = toUtf16(hostPath);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      return Outcome::Stop(kAccessDenied, "").explained("read-only");
    }
    // ReplaceFileW needs to write the file and to delete it: a program that
    // holds it open without sharing either stops the replacement.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      return Outcome::Stop(kAccessDenied, "")
          .explained(error == ERROR_SHARING_VIOLATION ||
                             error == ERROR_LOCK_VIOLATION
                         ? "in use by another program"
                         : "read-only");
    }
    ::CloseHandle(file);
    return Outcome();
  }

  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override {
    *refused = false;
    if (replaceExisting) return replaceWith(toUtf16(from), toUtf16(to));
    // Not MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile is
    // somebody else's and stays.
    if (!::MoveFileExW(toUtf16(from).c_str(), toUtf16(to).c_str(),
                       MOVEFILE_WRITE_THROUGH)) {
      return Outcome::Stop(openError(::GetLastError()), "");
    }
    return Outcome();
  }

  // MoveFileExW writes through, and ReplaceFileW's file is flushed after.
  void syncFolder(const std::string&) override {}

  Outcome removeFile(const std::string& hostPath) override {
    if (!::DeleteFileW(toUtf16(hostPath).c_str())) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return Outcome::Stop(kAccessDenied, "");
      }
    }
    return Outcome();
  }

  uint64_t processId() override { return ::GetCurrentProcessId(); }

  bool processMayRun(uint64_t processId) override {
    return bbs::processMayRun(processId);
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
    const HANDLE entry = openToAsk(path);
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

  // Each file by the path its handle has now, whatever name it was opened
  // by.
  void findFileHolders(std::span<const HostFile* const> files,
                       FileHolders* found) override {
    std::vector<std::wstring> paths;
    for (const HostFile* file : files) {
      const auto* own = dynamic_cast<const WindowsFile*>(file);
      paths.push_back(own == nullptr ? L"" : pathOfOpenFile(own->handle()));
    }
    findFileHoldersOf(paths, found);
  }

  void holdInterrupts(bool hold) override { holdConsoleInterrupts(hold); }

  void pause(int64_t microseconds) override {
    ::Sleep(static_cast<DWORD>((microseconds + 500) / 1000));
  }

  ProgramEnd runProgram(const std::string& program,
                        const std::vector<std::string>& arguments) override {
    return runChildProgram(program, arguments);
  }
  void watchStopRequests() override { watchConsoleStops(); }
  bool stopRequested() override { return consoleStopCame(); }
  std::string programFolder() override { return ownProgramFolder(); }
  bool runsAsSuperuser() override { return false; }

 private:
  std::optional<std::vector<DriveSpace>> drives_;
};

}  // namespace

// The one host of the program, made on first use and never destroyed: the
// program ends with it still whole, whatever runs last.
Env* Env::Default() {
  static WindowsEnv* const env = new WindowsEnv();
  return env;
}

}  // namespace bbs
