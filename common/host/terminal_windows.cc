// The terminal on Windows: standard output and error by handle, a console
// written in UTF-16, and a file or pipe given CR LF line ends.
#include <windows.h>

#include <algorithm>
#include <string>

#include "common/host/console_interrupts_windows.h"
#include "common/host/terminal.h"
#include "common/host/utf16_windows.h"

namespace bbs {

namespace {

// The most bytes one WriteFile is asked for: the count is a DWORD, and a
// size_t beyond it must never be cut short to a few bytes.
DWORD chunkOf(size_t remaining) {
  return static_cast<DWORD>(std::min(remaining, size_t{1} << 30));
}

// Appends `bytes` to `out` with each line feed as CR LF, as text-mode
// output to a file or pipe has it on Windows.
void appendWithLineEnds(std::string_view bytes, std::string* out) {
  for (char c : bytes) {
    if (c == '\n') out->push_back('\r');
    out->push_back(c);
  }
}

// Bytes to a file or pipe; false when a write fails.
bool writeAllTo(HANDLE handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, chunkOf(bytes.size() - done),
                     &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Text to a console, in pieces it takes at once, never splitting a
// surrogate pair; false when a write fails.
bool writeToConsole(HANDLE handle, const std::string& utf8) {
  constexpr size_t kPiece = 8192;
  const std::wstring text = toUtf16(utf8);
  size_t done = 0;
  while (done < text.size()) {
    size_t count = std::min(text.size() - done, kPiece);
    if (done + count < text.size() && count > 1 &&
        IS_HIGH_SURROGATE(text[done + count - 1])) {
      --count;
    }
    DWORD written = 0;
    if (!::WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(count),
                         &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Whether two standard handles lead to the same console, file or pipe.
bool sameDestination(HANDLE first, HANDLE second) {
  if (first == second) return true;
  // Windows 10 and later tell whether two handles name one object.
  using CompareObjectHandlesFunction = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const auto compareObjectHandles =
      reinterpret_cast<CompareObjectHandlesFunction>(
          reinterpret_cast<void*>(::GetProcAddress(
              ::GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  if (compareObjectHandles != nullptr && compareObjectHandles(first, second)) {
    return true;
  }
  DWORD mode = 0;
  if (::GetConsoleMode(first, &mode) && ::GetConsoleMode(second, &mode)) {
    return true;  // a program has one console
  }
  BY_HANDLE_FILE_INFORMATION one{}, other{};
  return ::GetFileType(first) == FILE_TYPE_DISK &&
         ::GetFileType(second) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(first, &one) &&
         ::GetFileInformationByHandle(second, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}

// A standard handle as the program found it.
struct ConsoleState {
  HANDLE handle = nullptr;
  bool available = false;  // a service or detached start may have none
  bool isConsole = false;
  bool virtualTerminal = false;  // the console takes escape sequences
};

class WindowsTerminal : public Terminal {
 public:
  WindowsTerminal() {
    console_.handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    console_.available =
        console_.handle != nullptr && console_.handle != INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    console_.isConsole =
        console_.available && ::GetConsoleMode(console_.handle, &mode) != 0;
    if (console_.isConsole) {
      console_.virtualTerminal =
          ::SetConsoleMode(console_.handle,
                           mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
    error_.handle = ::GetStdHandle(STD_ERROR_HANDLE);
    error_.available =
        error_.handle != nullptr && error_.handle != INVALID_HANDLE_VALUE;
    error_.isConsole =
        error_.available && ::GetConsoleMode(error_.handle, &mode) != 0;
  }
  ~WindowsTerminal() override { flushOutput(); }

  // A console that cannot take escape sequences (an old Windows) gets the
  // plain report, as a file does.
  bool outputIsTerminal() override {
    return console_.isConsole && console_.virtualTerminal;
  }

  void writeOutput(std::string_view bytes) override {
    if (!console_.available || outputEnded_) return;
    if (console_.isConsole) {
      pending_.append(bytes);
      return;
    }
    appendWithLineEnds(bytes, &pending_);
    if (pending_.size() >= kOutputBufferSize) flushOutput();
  }

  void flushOutput() override {
    if (!outputEnded_ && !pending_.empty()) {
      if (!console_.isConsole) {
        writeFile(pending_);
      } else {
        writeConsole(pending_);
      }
    }
    pending_.clear();
  }

  bool errorIsSeparate() override {
    if (!error_.available) return false;
    return !console_.available ||
           !sameDestination(console_.handle, error_.handle);
  }

  void writeError(std::string_view bytes) override {
    if (!error_.available || errorEnded_) return;
    bool written = false;
    if (error_.isConsole) {
      written = writeToConsole(error_.handle, std::string(bytes));
    } else {
      std::string withLineEnds;
      appendWithLineEnds(bytes, &withLineEnds);
      written = writeAllTo(error_.handle, withLineEnds);
    }
    if (!written) errorEnded_ = true;
  }

  void setInterruptText(std::string_view bytes) override {
    if (!console_.available) return;
    std::string shaped;
    if (console_.isConsole) {
      shaped = bytes;
    } else {
      appendWithLineEnds(bytes, &shaped);
    }
    setConsoleInterruptText(console_.handle, shaped);
  }

 private:
  static constexpr size_t kOutputBufferSize = 64 * 1024;

  // Bytes to a file or pipe; a failed write ends the output.
  void writeFile(const std::string& bytes) {
    if (!writeAllTo(console_.handle, bytes)) outputEnded_ = true;
  }

  // Text to the console; a failed write ends the output.
  void writeConsole(const std::string& utf8) {
    if (!writeToConsole(console_.handle, utf8)) outputEnded_ = true;
  }

  ConsoleState console_;
  ConsoleState error_;  // standard error; escape sequences never go there
  bool errorEnded_ = false;
  std::string pending_;
  bool outputEnded_ = false;
};

}  // namespace

// The one terminal of the program, made on first use and never destroyed:
// the program ends with it still whole, whatever runs last.
Terminal* Terminal::Default() {
  static WindowsTerminal* const terminal = new WindowsTerminal();
  return terminal;
}

}  // namespace bbs
