// The programs a run starts on Windows, and the stop requests it passes on
// to them: a console's Ctrl-C, Ctrl-Break or closing, or the session's end,
// is caught once the run watches for them, noted, and sent on to the
// program being waited for, as Ctrl-Break to its console process group and
// as a request to close each of its windows (DOSBox's SDL window ends the
// emulator on that as on its own close button).
#ifndef COMMON_HOST_CHILD_PROGRAMS_WINDOWS_H_
#define COMMON_HOST_CHILD_PROGRAMS_WINDOWS_H_

#include <string>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// Env::runProgram, Env::watchStopRequests and Env::stopRequested on
// Windows (see env.h).
Env::ProgramEnd runChildProgram(const std::string& program,
                                const std::vector<std::string>& arguments);
void watchConsoleStops();
bool consoleStopCame();

// The folder of the running program's own file (GetModuleFileNameW), with
// its trailing "\".
std::string ownProgramFolder();

// `words` as one command line that CommandLineToArgvW and the C runtime
// take apart into the same words again: each one quoted where it holds a
// space, a tab or a quote, or is empty, its backslashes doubled only
// before a quote.
std::wstring commandLineOf(const std::vector<std::wstring>& words);

}  // namespace bbs

#endif  // COMMON_HOST_CHILD_PROGRAMS_WINDOWS_H_
