// VACATER: the inactivity purge for a Telegard 2.5 board.
#include "common/host/program_arguments.h"
#include "purge/purge.h"

int main(int argc, char** argv) {
  return purge::runPurge(bbs::programArguments(argc, argv),
                         *bbs::Env::Default(), *bbs::Terminal::Default());
}
