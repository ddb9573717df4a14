// VACATER, the inactivity purge: marks every user of USER.LST who has not
// called for a number of days as deleted (with -K also blanking their
// personal fields), then rebuilds the name index NAMES.LST and the active
// user count in STATUS.DAT. Runs in the board directory, where STATUS.DAT
// is.
#ifndef PURGE_PURGE_H_
#define PURGE_PURGE_H_

#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/host/terminal.h"
#include "purge/console.h"

namespace purge {

// Runs VACATER with the command-line `arguments` (without the program name)
// and returns its exit status (exit_status.h): kSucceeded after a purge run
// or a preview, or after the version line that "--version" anywhere on the
// line asks for; kBoardFileUnusable when USER.LST cannot be used;
// kUsageShown after the usage screen; kBoardBusy when another run kept the
// board or another program holds its files open; kNotBoardAccount when the
// run cannot work as the board's account; or a run-time stop's error
// number. The lines that say why a run stopped are failure lines
// (Console::writeFailureLine).
int runPurge(const std::vector<std::string>& arguments, bbs::Env& env,
             Console& console);

// As above, on the console of `terminal`'s standard output.
int runPurge(const std::vector<std::string>& arguments, bbs::Env& env,
             bbs::Terminal& terminal);

}  // namespace purge

#endif  // PURGE_PURGE_H_
