// Starting programs and passing stop requests on to them on Windows.
#include "common/host/child_programs_windows.h"

#include <windows.h>

#include <atomic>

#include "common/host/utf16_windows.h"

namespace bbs {

namespace {

std::atomic<bool> stopCame{false};
// The program being waited for, 0 and null while there is none.
std::atomic<DWORD> waitedProcessId{0};
std::atomic<HANDLE> waitedProcess{nullptr};

BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId) {
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(processId)) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// Passes a stop on to the program being waited for, if any.
void passStopOn() {
  const DWORD processId = waitedProcessId.load();
  if (processId == 0) return;
  ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, processId);
  ::EnumWindows(closeWindowOf, static_cast<LPARAM>(processId));
}

BOOL WINAPI onConsoleStop(DWORD event) {
  stopCame.store(true);
  passStopOn();
  // Windows ends this run once the handler returns from a closed console
  // or an ending session: the program gets a few seconds to end first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
      event == CTRL_SHUTDOWN_EVENT) {
    if (HANDLE process = waitedProcess.load(); process != nullptr) {
      ::WaitForSingleObject(process, 4000);
    }
  }
  return TRUE;
}

std::string lastErrorText() {
  const DWORD error = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : L"";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : toUtf8(message);
}

}  // namespace

std::wstring commandLineOf(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    if (!word.empty() &&
        word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += word;
      continue;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : word) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    // And before the closing quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

void watchConsoleStops() { ::SetConsoleCtrlHandler(onConsoleStop, TRUE); }

bool consoleStopCame() { return stopCame.load(); }

Env::ProgramEnd runChildProgram(const std::string& program,
                                const std::vector<std::string>& arguments) {
  std::vector<std::wstring> words{toUtf16(program)};
  for (const std::string& argument : arguments) {
    words.push_back(toUtf16(argument));
  }
  std::wstring line = commandLineOf(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The run's own standard handles, a log file's too, go to the program.
  HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE),
                       ::GetStdHandle(STD_OUTPUT_HANDLE),
                       ::GetStdHandle(STD_ERROR_HANDLE)};
  bool inherit = false;
  for (HANDLE handle : standard) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT,
                               HANDLE_FLAG_INHERIT)) {
      inherit = true;
    }
  }
  if (inherit) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = standard[0];
    startup.hStdOutput = standard[1];
    startup.hStdError = standard[2];
  }
  PROCESS_INFORMATION started{};
  // A group of its own, so that a Ctrl-Break can be sent to it alone.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr,
                        inherit ? TRUE : FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &started)) {
    return Env::ProgramEnd{false, lastErrorText(), 0};
  }
  ::CloseHandle(started.hThread);
  waitedProcess.store(started.hProcess);
  waitedProcessId.store(started.dwProcessId);
  // A stop that came just before the program started is passed on now.
  if (stopCame.load()) passStopOn();
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(started.hProcess, &status);
  waitedProcessId.store(0);
  waitedProcess.store(nullptr);
  ::CloseHandle(started.hProcess);
  return Env::ProgramEnd{true, "", static_cast<int>(status)};
}

std::string ownProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return "";
  return toUtf8(path.substr(0, separator + 1));
}

}  // namespace bbs
