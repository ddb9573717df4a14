// Running the built programs on Windows: CreateProcess with standard output
// captured through a pipe. Windows has no file-size limit, and the tests do
// not switch users nor give the POSIX setups (descriptors, signals, a
// reader that goes away, a kill), so those options are refused with a
// reason.
#include <windows.h>

#include <stdexcept>

#include "common/host/child_programs_windows.h"
#include "common/host/utf16_windows.h"
#include "common/testing/scratch_board.h"

namespace bbs::testing {

namespace {

// Redirected output ends its lines with CR LF on Windows; the tests
// compare lines as on every host.
std::string withLineFeeds(const std::string& text) {
  std::string lineFeeds;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped, so a lone CR survives: "a\r\r\nb" becomes
    // "a\r\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    lineFeeds.push_back(text[i]);
  }
  return lineFeeds;
}

}  // namespace

// Judges the options alone and ignores the program, so a missing program shows only when
// runProgram fails to start it. captureError and errorToOutput pass, being the setups runProgram
// can give here.
std::string whyCannotRun(const std::string&, const RunOptions& options) {
  if (options.fileSizeLimit) {
    return "Windows has no file-size limit to make a disk look full";
  }
  if (options.userId || options.groupId ||
      !options.supplementaryGroups.empty()) {
    return "the Windows tests do not run programs as another user";
  }
  if (options.terminal) {
    return "the Windows tests run no program on a console of its own";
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
  // The child gets its ends by inheritance, so both pipe ends start out inheritable; the read end
  // is then withdrawn, as it stays with this process.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    throw std::runtime_error("pipe");
  }
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // The program goes first because CreateProcessW gets no application name below and takes the
  // program from the first word of the command line.
  std::vector<std::wstring> words{bbs::toUtf16(program)};
  for (const std::string& argument : arguments) {
    words.push_back(bbs::toUtf16(argument));
  }
  std::wstring commandLine = bbs::commandLineOf(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag all three standard handles are taken from `startup`, so input and error must be
  // filled in even when they are just this process's own.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  // Standard error into a temporary file of its own, read when the program
  // ended.
  HANDLE errorFile = INVALID_HANDLE_VALUE;
  if (options.captureError) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"err", 0, name) == 0) {
      throw std::runtime_error("cannot name a file for standard error");
    }
    // GetTempFileNameW has already created the file, hence CREATE_ALWAYS. `inherit` lets the child
    // write through this very handle, and the file vanishes once its last handle is closed.
    errorFile = ::CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
        nullptr);
    if (errorFile == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("cannot make a file for standard error");
    }
  }
  // captureError wins over errorToOutput: with both set, `output` holds standard output alone.
  startup.hStdError = errorFile != INVALID_HANDLE_VALUE ? errorFile
                      : options.errorToOutput
                          ? writeEnd
                          : ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const std::wstring workingDirectory = bbs::toUtf16(directory);
  // The null environment hands down this process's own, including what setVariable changed.
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, workingDirectory.c_str(), &startup,
                        &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(writeEnd);
  ProgramRun run;
  char buffer[4096];
  DWORD got = 0;
  // Reading comes before waiting, since a program that fills the pipe would block and never end.
  // The loop ends when no write handle is left, which is why this process closed its own first.
  while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    run.output.append(buffer, got);
  }
  ::CloseHandle(readEnd);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  // Codes above the int range turn negative: an access violation, 0xC0000005, gives -1073741819.
  // `signal` stays 0.
  run.exitStatus = static_cast<int>(exitCode);
  run.outputAsSent = run.output;
  run.output = withLineFeeds(run.output);
  if (errorFile != INVALID_HANDLE_VALUE) {
    // The child wrote through the same file object, so the shared position stands after its last
    // byte and must go back to the start before reading.
    std::string error;
    ::SetFilePointer(errorFile, 0, nullptr, FILE_BEGIN);
    while (::ReadFile(errorFile, buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
      error.append(buffer, got);
    }
    ::CloseHandle(errorFile);
    run.errorOutput = withLineFeeds(error);
  }
  return run;
}

std::string hostLineEnd() { return "\r\n"; }

std::optional<unsigned> unprivilegedUser() { return std::nullopt; }

std::string whyNoFileSizeLimit() {
  return "Windows has no file-size limit to make a disk look full";
}

// A null value removes the variable, while an empty string does not count as nothing. Programs
// started later see the change.
void setVariable(const std::string& name,
                 const std::optional<std::string>& value) {
  ::SetEnvironmentVariableW(bbs::toUtf16(name).c_str(),
                            value ? bbs::toUtf16(*value).c_str() : nullptr);
}

}  // namespace bbs::testing
