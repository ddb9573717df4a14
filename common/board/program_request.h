// What a program answers before it looks at any board: a request for help
// or for its version. Both are found anywhere on the command line and in
// the spellings a sysop types or pastes, so that "vacater 160 --help" shows
// the usage instead of running a purge that cannot be undone.
#ifndef COMMON_BOARD_PROGRAM_REQUEST_H_
#define COMMON_BOARD_PROGRAM_REQUEST_H_

#include <string>
#include <string_view>
#include <vector>

namespace bbs {

// `argument` as options are compared: spaces, tabs and line ends around it
// dropped (a crontab saved with CR LF line ends leaves a CR on the last
// argument), every dash look-alike that word processors and web pages put
// in place of "-" (U+2010 to U+2015, U+2212, U+FE58, U+FE63, U+FF0D, in
// UTF-8) as "-", and ASCII letters in lower case.
std::string plainOption(std::string_view argument);

enum class ProgramRequest {
  kNone,
  kHelp,     // show the usage and change nothing
  kVersion,  // print the program's name and version
};

// The first request for help or the version in `arguments` (the program's
// name left out), at any place: "--help", "-help", "-h", "-?", "/?", "/h"
// and "/help" ask for help, "--version", "-version" and "/version" for the
// version, in any case and with any dash as a look-alike (see
// plainOption()). kNone when there is neither.
ProgramRequest programRequest(const std::vector<std::string>& arguments);

}  // namespace bbs

#endif  // COMMON_BOARD_PROGRAM_REQUEST_H_
