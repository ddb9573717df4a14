// Code page 437, the board's character set, shown in UTF-8, the host
// terminal's. Control bytes become their CP437 glyphs (0x01 as ☺, 0x1B as ←)
// so that text from the board's files can never drive the terminal.
#ifndef COMMON_BOARD_CP437_H_
#define COMMON_BOARD_CP437_H_

#include <string>
#include <string_view>

namespace bbs {

enum class LineEnds {
  kAsGlyphs,  // CR and LF are shown as ♪ and ◙ like every control byte
  kKept,      // CR and LF pass through, for showing a whole text file
};

// `text` converted from CP437 to UTF-8.
std::string cp437ToUtf8(std::string_view text,
                        LineEnds lineEnds = LineEnds::kAsGlyphs);
// Appends `text` converted from CP437 to UTF-8 to `out`.
void appendCp437AsUtf8(std::string& out, std::string_view text,
                       LineEnds lineEnds = LineEnds::kAsGlyphs);

// UTF-8 `text` as CP437 bytes, as an emulator shows a host name to DOS:
// ASCII stays, a letter CP437 has becomes its byte, and anything else
// (a character CP437 lacks, a byte that is not UTF-8) becomes "_".
std::string utf8ToCp437(std::string_view text);

}  // namespace bbs

#endif  // COMMON_BOARD_CP437_H_
