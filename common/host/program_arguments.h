// The program's command-line arguments as the board's texts: on POSIX hosts
// the bytes as given; on Windows read as UTF-16 and turned into UTF-8, so
// that no character is silently replaced by a look-alike (a full-width 5
// never becomes 5) and every host hands the programs the same bytes. A
// non-ASCII character then fails the programs' own checks like any other
// bad argument, except where a program reads it on purpose: VACATER takes
// the dash look-alikes word processors put in place of "-" (an en dash) as
// dashes in a preview request, from the same UTF-8 on every host.
#ifndef COMMON_HOST_PROGRAM_ARGUMENTS_H_
#define COMMON_HOST_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace bbs {

// The arguments after the program's name; `argc` and `argv` as main() got
// them (Windows reads its own wide command line instead).
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace bbs

#endif  // COMMON_HOST_PROGRAM_ARGUMENTS_H_
