/*
 * Returns PROGRAM_VERSION alone, or after a program name and one space.
 */
#include "common/board/version.h"

namespace bbs {

std::string_view programVersion() { return PROGRAM_VERSION; }

std::string versionLine(std::string_view programName) {
  return std::string(programName) + " " + std::string(programVersion());
}

}  // namespace bbs
