// Running the built programs on Windows: CreateProcess with standard output
// captured through a pipe. Windows has no file-size limit, and the tests do
// not switch users nor give the POSIX setups (descriptors, signals, a
// reader that goes away, a kill), so those options are refused with a
// reason.
#include <windows.h>

#include <stdexcept>

#include "common/testing/board_testing.h"
#include "common/utf16_windows.h"

namespace bbs::testing {

namespace {

// One argument quoted as the C run-time library splits command lines.
std::wstring quoted(const std::wstring& argument) {
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

}  // namespace

std::string whyCannotRun(const std::string&, const RunOptions& options) {
  if (options.fileSizeLimit) {
    return "Windows has no file-size limit to make a disk look full";
  }
  if (options.userId || options.groupId ||
      !options.supplementaryGroups.empty()) {
    return "the Windows tests do not run programs as another user";
  }
  if (options.pwd || !options.closedDescriptors.empty() ||
      !options.ignoredSignals.empty() || options.closeOutputAfterLines ||
      options.killAfterMicroseconds || options.killSignal) {
    return "descriptors, signals and kills are POSIX setups";
  }
  return "";
}

ProgramRun runProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& directory, RunOptions options) {
  if (const std::string why = whyCannotRun(program, options); !why.empty()) {
    throw std::runtime_error(why);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    throw std::runtime_error("pipe");
  }
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring commandLine = quoted(bbs::toUtf16(program));
  for (const std::string& argument : arguments) {
    commandLine += L" " + quoted(bbs::toUtf16(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const std::wstring workingDirectory = bbs::toUtf16(directory);
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, workingDirectory.c_str(), &startup,
                        &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(writeEnd);
  ProgramRun run;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    run.output.append(buffer, got);
  }
  ::CloseHandle(readEnd);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  run.exitStatus = static_cast<int>(exitCode);
  // Redirected output ends its lines with CR LF on Windows; the tests
  // compare lines as on every host.
  std::string lineFeeds;
  for (size_t i = 0; i < run.output.size(); ++i) {
    if (run.output[i] == '\r' && i + 1 < run.output.size() &&
        run.output[i + 1] == '\n') {
      continue;
    }
    lineFeeds.push_back(run.output[i]);
  }
  run.outputAsSent = run.output;
  run.output = lineFeeds;
  return run;
}

std::string hostLineEnd() { return "\r\n"; }

std::optional<unsigned> unprivilegedUser() { return std::nullopt; }

std::string whyNoFileSizeLimit() {
  return "Windows has no file-size limit to make a disk look full";
}

void setVariable(const std::string& name,
                 const std::optional<std::string>& value) {
  ::SetEnvironmentVariableW(bbs::toUtf16(name).c_str(),
                            value ? bbs::toUtf16(*value).c_str() : nullptr);
}

}  // namespace bbs::testing
