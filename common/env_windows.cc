// The host services on Windows. Paths are UTF-8 inside the programs and
// UTF-16 at the Windows interface.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/utf16_windows.h"

namespace bbs {

// The first call, with no buffer, only returns the number of UTF-16 units needed; the second fills
// a string of that size. Since the length is passed explicitly, no terminating zero is counted.
// Empty text is handled apart because the conversion call rejects a length of 0.
std::wstring toUtf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        result.data(), length);
  return result;
}

// Measures and then converts, like toUtf16(). The last two arguments, a default character and a
// flag for its use, must be null when the target is UTF-8.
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
    // Trouble with the directory, the drive or the form of the name, as opposed to a missing last
    // name, which is "file not found".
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

// Owns the handle and closes it on destruction. The size is taken once at opening and from then on
// follows the writes made through this object.
class WindowsFile : public HostFile {
 public:
  WindowsFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~WindowsFile() override { ::CloseHandle(handle_); }

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    *got = 0;
    while (*got < length) {
      // The OVERLAPPED structure carries the offset for this one call, so no separate seek is
      // needed. It takes the 64-bit position in two halves: 0x100000010 becomes Offset 0x10 and
      // OffsetHigh 1.
      OVERLAPPED at{};
      const uint64_t position = offset + *got;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD read = 0;
      if (!::ReadFile(handle_, out + *got, static_cast<DWORD>(length - *got),
                      &read, &at)) {
        // With an explicit offset, reading at the end of the file fails with this error instead of
        // returning 0 bytes. It is the normal end, which the caller sees as *got below length.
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
    size_t done = 0;
    while (done < length) {
      OVERLAPPED at{};
      const uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes + done, static_cast<DWORD>(length - done),
                       &written, &at) ||
          written == 0) {
        return Outcome::Stop(kWriteFailed, "");
      }
      done += written;
    }
    // A write inside the file leaves the size alone; one that runs past the end moves it to the
    // last byte written plus one.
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

// Owns the temporary file by its name and deletes it on destruction unless commit() has succeeded.
// The handle used for writing has to be closed before that, because the file is opened without
// sharing and could not be deleted while open.
class WindowsPendingReplacement : public PendingReplacement {
 public:
  WindowsPendingReplacement(std::wstring temporaryPath, std::wstring targetPath)
      : temporaryPath_(std::move(temporaryPath)),
        targetPath_(std::move(targetPath)) {}
  ~WindowsPendingReplacement() override {
    if (!committed_) ::DeleteFileW(temporaryPath_.c_str());
  }

  Outcome commit() override {
    // The first flag lets the move take the place of an existing target; the second makes the call
    // return only once the move has reached the disk.
    if (!::MoveFileExW(temporaryPath_.c_str(), targetPath_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Outcome::Stop(openError(::GetLastError()), "");
    }
    committed_ = true;
    return Outcome();
  }

 private:
  std::wstring temporaryPath_;
  std::wstring targetPath_;
  bool committed_ = false;
};

// The console's colours as the program found them, for putting back.
struct ConsoleState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool isConsole = false;
  // Chooses how flushOutput() works: escape sequences go to the console as they are when this is
  // set, and are turned into console calls when it is not.
  bool virtualTerminal = false;
  // Stays at this default when the screen buffer cannot be queried.
  WORD originalAttributes = 0x07;
};

class WindowsEnv : public Env {
 public:
  WindowsEnv() {
    console_.handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode() succeeds only for a console handle, so it also tells a console from a file
    // or pipe.
    console_.isConsole = ::GetConsoleMode(console_.handle, &mode) != 0;
    if (console_.isConsole) {
      // Consoles that do not know escape sequences refuse this flag, and that refusal is how they
      // are recognised.
      console_.virtualTerminal =
          ::SetConsoleMode(console_.handle,
                           mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (::GetConsoleScreenBufferInfo(console_.handle, &info)) {
        console_.originalAttributes = info.wAttributes;
      }
    }
  }

  Date today() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return Date{now.wYear, now.wMonth, now.wDay};
  }

  std::string currentDirectory() override {
    // With no buffer the call returns the length including the terminating zero; with a large
    // enough one it returns the length without it. For C:\BBS that is 7 and then 6, and the resize
    // drops the extra character.
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
    buffer.resize(written);
    return toUtf8(buffer);
  }

  EntryKind entryKind(const std::string& hostPath) override {
    const DWORD attributes = ::GetFileAttributesW(toUtf16(hostPath).c_str());
    // A failed lookup for whatever reason counts as nothing there. Everything that exists is
    // reported as a file or a directory, so kOther is not used here.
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
    // FindFirstFileW() has already delivered the first entry, so the loop must handle it before
    // asking for the next.
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(toUtf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    // Other programs may have the file open for reading and writing at the same time, but cannot
    // delete or rename it while this handle is open, as that kind of sharing is not granted. A
    // directory cannot be opened this way and fails with access denied.
    const HANDLE handle =
        ::CreateFileW(toUtf16(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
    const std::wstring target = toUtf16(hostPath);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // Refusing here means nothing is written for a target that may not be replaced. A failed
    // lookup usually just means the file is new, so the work goes on and creating the temporary
    // file shows whether the directory is usable.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      return Outcome::Stop(kAccessDenied, "");
    }
    // Both kinds of slash separate names on Windows. For C:\NAMES.LST the directory becomes C: and
    // the backslash added below completes it again; a bare name gets the current directory.
    const size_t separator = target.find_last_of(L"\\/");
    const std::wstring directory =
        separator == std::wstring::npos ? L"." : target.substr(0, separator);
    const std::wstring name =
        separator == std::wstring::npos ? target : target.substr(separator + 1);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    // CREATE_NEW refuses a name that is already taken, so an existing file is never overwritten.
    // Only that refusal leads to another attempt with the next number; any other error ends the
    // loop at once, as does a refusal once attempt has passed 100.
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
      temporary = directory + L"\\." + name + L".new-" +
                  std::to_wstring(::GetCurrentProcessId()) + L"-" +
                  std::to_wstring(attempt);
      handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE &&
          (::GetLastError() != ERROR_FILE_EXISTS || attempt > 100)) {
        const DWORD error = ::GetLastError();
        // When creating a file, "file not found" cannot mean the file itself, so it is reported as
        // a missing path.
        return Outcome::Stop(
            error == ERROR_FILE_NOT_FOUND ? kPathNotFound : openError(error),
            "");
      }
    }
    // Takes charge of the temporary file before anything is written, so a failure below removes
    // it.
    auto replacement =
        std::make_unique<WindowsPendingReplacement>(temporary, target);
    bool written = true;
    // Each call continues at the file position the last one left. A call that succeeds but writes
    // nothing counts as a failure, or the loop would never end.
    for (size_t done = 0; written && done < contents.size();) {
      DWORD count = 0;
      written = ::WriteFile(handle, contents.data() + done,
                            static_cast<DWORD>(contents.size() - done), &count,
                            nullptr) &&
                count > 0;
      done += count;
    }
    written = written && ::FlushFileBuffers(handle);
    // Must come before the error return, since the replacement's destructor can delete the file
    // only after the handle is closed.
    const bool closed = ::CloseHandle(handle) != 0;
    if (!written || !closed) return Outcome::Stop(kWriteFailed, "");
    *pending = std::move(replacement);
    return Outcome();
  }

  void removeLeftoverReplacements(const std::string&) override {}

  std::optional<DriveSpace> driveSpace(int driveNumber) override {
    if (driveNumber < 1 || driveNumber > 26) return std::nullopt;
    // Drive 1 is A:, so 3 gives 'A' + 2 = 'C' and the root C:\.
    const std::wstring root = {static_cast<wchar_t>(L'A' + driveNumber - 1),
                               L':', L'\\'};
    if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return std::nullopt;
    ULARGE_INTEGER available{}, total{}, totalFree{};
    // Fails for a drive that exists but cannot be read, such as one with no disk in it, which then
    // counts as no drive.
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) {
      return std::nullopt;
    }
    // The available figure respects the user's disk quota, while totalFree would count space the
    // board may not use.
    return DriveSpace{total.QuadPart, available.QuadPart};
  }

  bool outputIsTerminal() override { return console_.isConsole; }

  void writeOutput(std::string_view bytes) override {
    if (console_.isConsole) {
      // Console output is collected and converted as a whole in flushOutput(), so a UTF-8
      // character or an escape sequence split between two calls is joined again first.
      pending_.append(bytes);
    } else {
      // Standard output is in text mode: each line feed goes out as CR LF.
      std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
  }

  void flushOutput() override {
    if (!console_.isConsole) {
      std::fflush(stdout);
      return;
    }
    if (console_.virtualTerminal) {
      writeConsole(pending_);
    } else {
      writeWithConsoleCalls(pending_);
    }
    pending_.clear();
  }

  // Sleep() takes whole milliseconds, so the time is rounded to the nearest: 1499 microseconds
  // give 1 and 1500 give 2.
  void pause(int64_t microseconds) override {
    ::Sleep(static_cast<DWORD>((microseconds + 500) / 1000));
  }

  void setInterruptText(std::string_view bytes) override {
    interruptText() = std::string(bytes);
    ::SetConsoleCtrlHandler(onInterrupt, TRUE);
  }

 private:
  static std::string& interruptText() {
    static std::string text;
    return text;
  }

  // Windows passes no context to this callback, so it reaches the object through Default(). Output
  // still waiting is dropped, and the interrupt text then takes the usual way through
  // writeOutput() and flushOutput(), including the translation for older consoles.
  static BOOL WINAPI onInterrupt(DWORD) {
    WindowsEnv& env = static_cast<WindowsEnv&>(*Env::Default());
    env.pending_.clear();
    env.writeOutput(interruptText());
    env.flushOutput();
    return FALSE;  // and let Windows end the program
  }

  void writeConsole(const std::string& utf8) {
    const std::wstring text = toUtf16(utf8);
    DWORD written = 0;
    ::WriteConsoleW(console_.handle, text.data(),
                    static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // For consoles without escape sequences: the few the programs send (clear
  // screen, cursor position, colour) become console calls.
  void writeWithConsoleCalls(const std::string& utf8) {
    // Start of the text not yet written. In "ab", ESC, "[31mcd" the sequence is found at index 2
    // and its final letter at 6: "ab" is written, "31" with 'm' is applied, and plain becomes 7,
    // so "cd" goes out after the loop.
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] != '\x1b' || i + 1 >= utf8.size() || utf8[i + 1] != '[') {
        continue;
      }
      size_t end = i + 2;
      while (end < utf8.size() &&
             ((utf8[end] >= '0' && utf8[end] <= '9') || utf8[end] == ';')) {
        ++end;
      }
      if (end >= utf8.size()) break;
      // The text before a sequence must go out first, or it would appear in the new colour or at
      // the new position.
      writeConsole(utf8.substr(plain, i - plain));
      applySequence(utf8.substr(i + 2, end - i - 2), utf8[end]);
      plain = i = end;
      ++plain;
    }
    writeConsole(utf8.substr(plain));
  }

  void applySequence(const std::string& parameters, char command) {
    std::vector<int> numbers;
    int number = 0;
    // The added semicolon closes the last number, so "1;31" gives 1 and 31. An empty string gives
    // a single 0.
    for (char c : parameters + ";") {
      if (c == ';') {
        numbers.push_back(number);
        number = 0;
      } else {
        number = number * 10 + (c - '0');
      }
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console_.handle, &info);
    if (command == 'J') {
      // Clears the whole screen buffer, not just the visible window: 80 columns by 25 rows make
      // 2000 cells. The cells keep the current colour, and the cursor goes to the top left.
      const DWORD cells =
          static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      DWORD done = 0;
      ::FillConsoleOutputCharacterW(console_.handle, L' ', cells, {0, 0},
                                    &done);
      ::FillConsoleOutputAttribute(console_.handle, info.wAttributes, cells,
                                   {0, 0}, &done);
      ::SetConsoleCursorPosition(console_.handle, {0, 0});
    } else if (command == 'H') {
      // Rows and columns count from 1 in the sequence and from 0 in the call, and rows are
      // relative to the visible window: "5;10" goes to column 9 and to the window's top row plus
      // 4.
      const SHORT row = static_cast<SHORT>(numbers.size() > 0 ? numbers[0] : 1);
      const SHORT column =
          static_cast<SHORT>(numbers.size() > 1 ? numbers[1] : 1);
      ::SetConsoleCursorPosition(
          console_.handle, {static_cast<SHORT>(column - 1),
                            static_cast<SHORT>(info.srWindow.Top + row - 1)});
    } else if (command == 'm') {
      // ANSI hue order is red, green, blue bits reversed from the PC's.
      static constexpr WORD kPcHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      // Starting from the saved colours means that a sequence with no parameter, or with 0 alone,
      // brings them back.
      WORD attributes = console_.originalAttributes;
      for (int value : numbers) {
        // Code 31, red, picks entry 1 of the table, which is 4. Code 91 picks the same hue and
        // adds the intensity bit. Either way the whole attribute is replaced, so the background
        // bits become zero.
        if (value >= 30 && value <= 37) attributes = kPcHue[value - 30];
        if (value >= 90 && value <= 97) {
          attributes = kPcHue[value - 90] | FOREGROUND_INTENSITY;
        }
        if (value == 0 && numbers.size() == 1) {
          attributes = console_.originalAttributes;
        }
      }
      ::SetConsoleTextAttribute(console_.handle, attributes);
    }
  }

  ConsoleState console_;
  // UTF-8 output waiting for flushOutput(); used only when standard output is a console.
  std::string pending_;
};

}  // namespace

Env* Env::Default() {
  // Built on the first call, which is when the console's mode is changed and its colours are
  // saved. onInterrupt() relies on this being a WindowsEnv when it casts the result.
  static WindowsEnv env;
  return &env;
}

}  // namespace bbs
