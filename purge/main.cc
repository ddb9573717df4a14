// VACATER: the inactivity purge for a Telegard 2.5 board.
#include <string>
#include <vector>

#include "purge/purge.h"

int main(int argc, char** argv) {
  return purge::runPurge(std::vector<std::string>(argv + 1, argv + argc),
                         *bbs::Env::Default());
}
