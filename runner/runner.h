// TELEGARD-BOARD: keeps a Telegard 2.5 board running in DOSBox and runs the
// nightly maintenance, VACATER and then GAUGEBAR, while the emulator is
// stopped, whenever the board's own event has ended it and left NIGHTLY.FLG
// in the board directory.
#ifndef RUNNER_RUNNER_H_
#define RUNNER_RUNNER_H_

#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/host/terminal.h"

namespace runner {

// The whole run for `arguments` (the program's name left out), in the
// board directory (the current directory): answers a request for help or
// the version, reads the command line (command_line.h), settles whose
// identity the run works as, refuses to start DOSBox as the superuser, and
// then keeps the board going (board_loop.h). Returns the exit status
// (common/exit_status.h).
int runTelegardBoard(const std::vector<std::string>& arguments, bbs::Env& env,
                     bbs::Terminal& terminal);

}  // namespace runner

#endif  // RUNNER_RUNNER_H_
