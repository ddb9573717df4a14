// GAUGEBAR, the disk usage bulletin: writes a bar graph of each drive's used
// space as the board's bulletin n, BULLETn.ANS in ANSI colour and BULLETn.MSG
// in plain text, in the bulletin directory that STATUS.DAT names. Runs in
// the board directory, where STATUS.DAT is.
#ifndef BULLETIN_BULLETIN_H_
#define BULLETIN_BULLETIN_H_

#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/host/terminal.h"

namespace bulletin {

// Runs GAUGEBAR with the command-line `arguments` (without the program
// name) on host `env`, reporting on `terminal`, and returns its exit status
// (exit_status.h): kSucceeded when the bulletin was written, or after the
// version line that "--version" anywhere on the line asks for;
// kBoardFileUnusable when there is no STATUS.DAT; kUsageShown for an
// incorrect command line or help; kBoardBusy when another run kept the
// board; kNotBoardAccount when the run cannot work as the board's account;
// or a run-time stop's error number. Prints nothing on success; the lines
// that say why a run stopped are failure lines (bbs::writeFailureLine).
int runBulletin(const std::vector<std::string>& arguments, bbs::Env& env,
                bbs::Terminal& terminal);

}  // namespace bulletin

#endif  // BULLETIN_BULLETIN_H_
