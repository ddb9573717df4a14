#include "common/board/failure_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableTextTest, ControlBytesAndBrokenUtf8ShowAsHexWhileTextStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"/srv/tg/DATA", "/srv/tg/DATA"},
      // Letters outside ASCII as the host names them, up to four bytes.
      {"/home/bbs/Dat\xc3\xa9n \xe2\x98\xba \xf0\x9f\x92\xbe",
       "/home/bbs/Dat\xc3\xa9n \xe2\x98\xba \xf0\x9f\x92\xbe"},
      // An OSC 52 into the paste buffer, a bell, a clear screen, DEL.
      {"a\x1b]52;c;cm0=\x07z", "a\\x1B]52;c;cm0=\\x07z"},
      {"\x1b[2J\x7f\t\r\n", "\\x1B[2J\\x7F\\x09\\x0D\\x0A"},
      // The one-byte CSI, alone and as UTF-8's U+009B.
      {"\x9b"
       "2J",
       "\\x9B2J"},
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},
      // Bytes that start or end no character: a lone continuation byte, a
      // cut sequence, an overlong slash, a surrogate, past U+10FFFF.
      {"\x80", "\\x80"},
      {"\xe2\x98", "\\xE2\\x98"},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      // A DOS path keeps its backslashes; one that would read as an
      // escape is one itself.
      {"C:\\TG\\DATA\\", "C:\\TG\\DATA\\"},
      {"C:\\xFILES", "C:\\x5CxFILES"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bbs::printableText(c.text), c.shown) << c.shown;
  }
}

}  // namespace
