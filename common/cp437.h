// Code page 437, the board's character set, shown in UTF-8, the host
// terminal's. Control bytes become their CP437 glyphs (0x01 as ☺, 0x1B as ←)
// so that text from the board's files can never drive the terminal.
#ifndef BBSDATA_CP437_H_
#define BBSDATA_CP437_H_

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

}  // namespace bbs

#endif  // BBSDATA_CP437_H_
