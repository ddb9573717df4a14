// GAUGEBAR: the disk usage bulletin for a Telegard 2.5 board.
#include "bulletin/bulletin.h"
#include "common/host/program_arguments.h"

int main(int argc, char** argv) {
  return bulletin::runBulletin(bbs::programArguments(argc, argv),
                               *bbs::Env::Default(), *bbs::Terminal::Default());
}
