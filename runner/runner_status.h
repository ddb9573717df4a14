// The exit statuses of TELEGARD-BOARD, as its manual page lists them.
#ifndef RUNNER_RUNNER_STATUS_H_
#define RUNNER_RUNNER_STATUS_H_

#include "common/host/env.h"

namespace runner {

// DOSBox ended with status 0 and no NIGHTLY.FLG: the sysop quit the board;
// or the run was asked to stop and DOSBox has ended.
inline constexpr int kBoardQuit = 0;
// No STATUS.DAT in the current directory: this is no board directory.
inline constexpr int kNoStatusFile = 1;
// The command line is wrong; the usage follows.
inline constexpr int kIncorrectCommandLine = 2;
// DOSBox could not be started at all (not found, not a program), or the
// folder holding the maintenance programs cannot be told.
inline constexpr int kProgramNotStarted = 69;
// NIGHTLY.FLG could not be removed after the maintenance: the board is not
// started again, or the next time it is quit would pass for an event.
inline constexpr int kFlagNotRemoved = 74;
// The run cannot work as the board's account, or would start DOSBox as
// the superuser.
inline constexpr int kNotBoardAccount = bbs::kNotBoardAccount;

}  // namespace runner

#endif  // RUNNER_RUNNER_STATUS_H_
