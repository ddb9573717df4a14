#include "common/board/cp437.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(Cp437Test, ControlBytesBecomeGlyphs) {
  EXPECT_EQ(cp437ToUtf8("\x01"), "\u263A");
  EXPECT_EQ(cp437ToUtf8("\x1B[2J"), "\u2190[2J");
  EXPECT_EQ(cp437ToUtf8("\x7F"), "\u2302");
  EXPECT_EQ(cp437ToUtf8("a\r\nb"), "a\u266A\u25D9b");
  EXPECT_EQ(cp437ToUtf8("a\r\nb", LineEnds::kKept), "a\r\nb");
}

TEST(Cp437Test, UpperHalfAndPlainAscii) {
  EXPECT_EQ(cp437ToUtf8("Board"), "Board");
  EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB\xBA\xFE\xFA"),
            "\u2554\u2550\u2557\u2551\u25A0\u00B7");
  EXPECT_EQ(cp437ToUtf8("\x80\xE1\xFF"), "\u00C7\u00DF\u00A0");
}

// Every byte, at every place of a text that spans three 16-byte blocks, is
// shown as it is shown alone, and the printable text around it passes
// through unchanged: the many-bytes-at-a-time test of printable text misses
// no byte at the start, middle or end of a block, nor in the last block
// that overlaps the one before.
TEST(Cp437Test, EveryByteAtEveryPlaceOfAWord) {
  const std::string around =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq";  // 43 bytes
  // A few glyphs spelled out, so the byte-at-a-time answer is checked too.
  const struct {
    char byte;
    const char* shown;
  } kKnown[] = {{'\x00', " "},      {'\x1B', "\u2190"}, {'\x1F', "\u25BC"},
                {' ', " "},         {'~', "~"},         {'\x7F', "\u2302"},
                {'\x80', "\u00C7"}, {'\xFF', "\u00A0"}};
  for (const auto& known : kKnown) {
    EXPECT_EQ(cp437ToUtf8(std::string(1, known.byte)), known.shown);
  }
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    const std::string alone = cp437ToUtf8(std::string(1, byte));
    for (size_t place = 0; place <= around.size(); ++place) {
      std::string text = around.substr(0, place);
      text += byte;
      text += around.substr(place);
      EXPECT_EQ(cp437ToUtf8(text),
                around.substr(0, place) + alone + around.substr(place))
          << "byte " << value << " at " << place;
    }
  }
}

TEST(Cp437Test, RunsOfPrintableTextBetweenOtherBytes) {
  // Two bytes in one word, one at each end of a word, and text appended to
  // what is already there.
  std::string out = "log: ";
  appendCp437AsUtf8(out,
                    "\xB0\xB1"
                    "abcdef\x01ghijklmn\x02");
  EXPECT_EQ(out,
            "log: \u2591\u2592"
            "abcdef\u263Aghijklmn\u263B");
  EXPECT_EQ(cp437ToUtf8("12345678\r\n12345678\n", LineEnds::kKept),
            "12345678\r\n12345678\n");
  EXPECT_EQ(cp437ToUtf8("1234567\x7F"
                        "12345678"),
            "1234567\u230212345678");
  EXPECT_EQ(cp437ToUtf8(""), "");
}

}  // namespace
}  // namespace bbs
