// Shows a board text file (CP437, CR LF line ends) on a UTF-8 terminal.
//
//   show_cp437 FILE
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/board/cp437.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: show_cp437 FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::string shown = bbs::cp437ToUtf8(text.str(), bbs::LineEnds::kKept);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::printf("\n");
  return 0;
}
