// TELEGARD-BOARD: runs a Telegard 2.5 board in DOSBox with its nightly
// maintenance.
#include "common/host/program_arguments.h"
#include "runner/runner.h"

int main(int argc, char** argv) {
  return runner::runTelegardBoard(bbs::programArguments(argc, argv),
                                  *bbs::Env::Default(),
                                  *bbs::Terminal::Default());
}
