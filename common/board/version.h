// The version both programs report: the project's own, the one their manual
// pages and packages carry.
#ifndef COMMON_BOARD_VERSION_H_
#define COMMON_BOARD_VERSION_H_

#include <string>
#include <string_view>

namespace bbs {

// "1.30".
std::string_view programVersion();

// The one line that answers it, without a line end: "vacater 1.30" for the
// program name "vacater".
std::string versionLine(std::string_view programName);

}  // namespace bbs

#endif  // COMMON_BOARD_VERSION_H_
