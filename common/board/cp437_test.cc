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

}  // namespace
}  // namespace bbs
