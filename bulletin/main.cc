// GAUGEBAR: the disk usage bulletin for a Telegard 2.5 board.
#include <string>
#include <vector>

#include "bulletin/bulletin.h"

int main(int argc, char** argv) {
  return bulletin::runBulletin(std::vector<std::string>(argv + 1, argv + argc),
                               *bbs::Env::Default());
}
