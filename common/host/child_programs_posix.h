// The programs a run starts on a POSIX host, and the stop requests it passes
// on to them: a stop signal (SIGTERM, SIGINT, SIGHUP) is caught once the run
// watches for them, noted, and sent on to the program being waited for.
#ifndef COMMON_HOST_CHILD_PROGRAMS_POSIX_H_
#define COMMON_HOST_CHILD_PROGRAMS_POSIX_H_

#include <string>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// Env::runProgram, Env::watchStopRequests and Env::stopRequested on POSIX
// hosts (see env.h).
Env::ProgramEnd runChildProgram(const std::string& program,
                                const std::vector<std::string>& arguments);
void watchStopSignals();
bool stopSignalCame();

// The folder of the running program's own file (Linux: /proc/self/exe),
// with its trailing "/"; empty where the host cannot tell.
std::string ownProgramFolder();

}  // namespace bbs

#endif  // COMMON_HOST_CHILD_PROGRAMS_POSIX_H_
