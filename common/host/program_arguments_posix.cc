// Command-line arguments on POSIX hosts: the bytes as given.
#include "common/host/program_arguments.h"

namespace bbs {

std::vector<std::string> programArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace bbs
