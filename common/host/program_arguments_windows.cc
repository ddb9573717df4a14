// Command-line arguments on Windows: the wide command line, in UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/host/program_arguments.h"
#include "common/host/utf16_windows.h"

namespace bbs {

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    return argc < 1 ? std::vector<std::string>()
                    : std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace bbs
