// The runner's loop: DOSBox is started with the board's configuration and,
// each time it ends, the board directory's NIGHTLY.FLG says why. With the
// flag, the board's event ended it: the maintenance runs with the emulator
// stopped, the flag goes and the board starts again. Without it, status 0
// means the sysop quit; anything else is a failure, and the board starts
// again after a pause that grows while it keeps failing. One line on
// standard output tells each of these, for the service manager's journal.
#ifndef RUNNER_BOARD_LOOP_H_
#define RUNNER_BOARD_LOOP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/host/terminal.h"

namespace runner {

// The flag the board's event leaves in the board directory, found on the
// host as DOSBox names it.
inline constexpr char kFlagName[] = "NIGHTLY.FLG";

// The programs the loop starts, each with its arguments.
struct BoardPrograms {
  std::string dosbox;
  std::vector<std::string> dosboxArguments;
  std::string vacater;
  std::vector<std::string> vacaterArguments;
  std::string gaugebar;
  std::vector<std::string> gaugebarArguments;
};

// The pauses before DOSBox is started again after a failure: the first,
// doubled after each failure up to the longest, and back to the first
// after a run of DOSBox that lasted longer than kSteadyRun.
inline constexpr int64_t kFirstPause = 1'000'000;
inline constexpr int64_t kLongestPause = 60'000'000;
inline constexpr int64_t kSteadyRun = 60'000'000;

// Runs the board until the sysop quits it or a stop is asked for
// (Env::watchStopRequests() must have been called), in the board directory.
// A flag there already, from an event cut off before its maintenance ran,
// has the maintenance run first. VACATER's failure leaves GAUGEBAR out, as
// "&&" does in a nightly command line; the flag is removed whatever the
// maintenance ended with, but kept when a stop came during it, so that the
// next start runs it again. After a stop nothing more is started. Returns
// the exit status (common/exit_status.h).
int keepBoardRunning(bbs::Env& env, bbs::Terminal& terminal,
                     const BoardPrograms& programs);

// `microseconds` as the lines show a length of time: "0.04 s", "1.2 s",
// "75 s".
std::string secondsText(int64_t microseconds);

}  // namespace runner

#endif  // RUNNER_BOARD_LOOP_H_
