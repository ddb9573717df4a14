// What both programs do before they look at a board, and how they end at a
// stop: the version line, the board's account settled before any board file
// is opened, and the lines that report a stop, each with the exit status
// (exit_status.h) it ends the run with.
#ifndef COMMON_BOARD_START_UP_H_
#define COMMON_BOARD_START_UP_H_

#include <string_view>

#include "common/board/program_output.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// Writes the version line of `programName` ("vacater 1.30") and returns
// kSucceeded, the status the run then ends with.
int showVersion(ProgramOutput& output, std::string_view programName);

// Settles whose identity the run works under (Env::settleBoardAccount).
// False after the line that says why it cannot be settled, and that nothing
// was changed, was written as a failure line: the run then opens no board
// file and ends with kNotBoardAccount.
bool settleBoardAccount(Env& env, ProgramOutput& output);

// Writes the failure lines that report stop `outcome` (not ok): its
// explanation, when it has one, and then the run-time stop's own line
// ("Runtime error 101 at write NAMES.LST."), which a board busy with
// another run goes without, its explanation saying it all. Returns the
// stop's error number, the status the run ends with.
int reportStop(ProgramOutput& output, const Outcome& outcome);

}  // namespace bbs

#endif  // COMMON_BOARD_START_UP_H_
