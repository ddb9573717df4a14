/*
 * Checks fixed-capacity text fields and the conversions between text and numbers. Raw buffers hold
 * a length byte, then the characters; bytes that must stay unread or unchanged expose an overrun.
 * The table-driven tests stream the input into each failure message, so a failing row can be
 * identified.
 */
#include "common/board/text_field.h"

#include <gtest/gtest.h>

#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

TEST(TextFieldTest, AssignCutsToCapacity) {
  const std::string forty(40, 'x');
  TextField field(36, forty);
  EXPECT_EQ(field.length(), 36u);
  EXPECT_EQ(field.text(), std::string(36, 'x'));
}

TEST(TextFieldTest, DecodeNeverReadsPastTheField) {
  // A damaged length byte of 200 on a field of capacity 4, followed by
  // bytes that belong to the next field.
  const std::string raw = testing::bytes({200, 'A', 'B', 'C', 'D', 'Z', 'Z'});
  const TextField field =
      decodeTextField(reinterpret_cast<const uint8_t*>(raw.data()), 4);
  EXPECT_EQ(field.text(), "ABCD");
}

TEST(TextFieldTest, EncodeWritesLengthAndCharactersOnly) {
  std::string raw = testing::bytes({3, 'x', 'y', 'z', 'w'});
  encodeTextField(reinterpret_cast<uint8_t*>(raw.data()), 4, "A");
  // Only the length byte and one character change; the old y, z and w stay behind the new end.
  EXPECT_EQ(raw, testing::bytes({1, 'A', 'y', 'z', 'w'}));
  // Seven characters are cut to the capacity, and the stored length is 4, not 7.
  encodeTextField(reinterpret_cast<uint8_t*>(raw.data()), 4, "ABCDEFG");
  EXPECT_EQ(raw, testing::bytes({4, 'A', 'B', 'C', 'D'}));
}

struct SubstringCase {
  const char* text;
  int start;
  int count;
  const char* expected;
};

TEST(TextFieldTest, SubstringBounds) {
  // Positions count from 1. A start below 1 is taken as 1 without shortening the count, so -4 for
  // 2 still gives "3/". A count past the end is cut, and a negative one gives an empty text.
  const SubstringCase cases[] = {
      {"03/07/93", 7, 2, "93"}, {"3/7/93", 1, 2, "3/"},  {"3/7/93", 5, 9, "93"},
      {"3/7/93", 0, 1, "3"},    {"3/7/93", -4, 2, "3/"}, {"3/7/93", 7, 1, ""},
      {"3/7/93", 2, -1, ""},    {"", 1, 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substring(TextField(255, c.text), c.start, c.count).text(),
              c.expected)
        << c.text << " from " << c.start << " for " << c.count;
  }
}

TEST(TextFieldTest, CompareIsUnsignedBytewiseWithPrefixesLess) {
  const std::string nineteenA(19, 'A');
  // The first differing byte decides before length does: R beats A at the third position, although
  // AARON is shorter.
  EXPECT_GT(compareText("AARON", nineteenA), 0);
  EXPECT_LT(compareText("AAAA", nineteenA), 0);
  EXPECT_EQ(compareText("BOB", "BOB"), 0);
  EXPECT_LT(compareText("Z", "a"), 0);
  EXPECT_GT(compareText("\x80", "z"), 0);  // high CP437 bytes sort last
  EXPECT_LT(compareText("", "A"), 0);
}

TEST(TextFieldTest, NumberToText) {
  EXPECT_EQ(numberToText(160), "160");
  EXPECT_EQ(numberToText(-5), "-5");
  EXPECT_EQ(numberToText(0), "0");
  // This value needs more than 32 bits, so the parameter must be wider than int32_t.
  EXPECT_EQ(numberToText(5000000000), "5000000000");
}

struct NumberCase {
  const char* text;
  int32_t value;
  // 0 on success; otherwise the 1-based position of the offending character, or length plus 1 when
  // the text ends too soon, as "-" gives 2.
  int errorPosition;
};

TEST(TextFieldTest, TextToNumber) {
  const NumberCase cases[] = {
      {"160", 160, 0},
      {" 160", 160, 0},
      {"   +160", 160, 0},
      {"-5", -5, 0},
      {"$A0", 160, 0},
      {"$a0", 160, 0},
      {"-$10", -16, 0},
      {"$FFFFFFFF", -1, 0},
      {"$000000010", 16, 0},  // leading zeros do not count towards 32 bits
      {"$100000000", 0, 10},  // needs 33 bits
      {"2147483647", 2147483647, 0},
      {"2147483648", 0, 10},
      {"99999999999", 0, 10},
      {"160x", 0, 4},
      {"", 0, 1},
      {"3/", 0, 2},
      {"-", 0, 2},
      {"$", 0, 2},
      {"$G", 0, 2},
      {"16 0", 0, 3},
      {"160 ", 0, 4},  // trailing spaces are not skipped
      {"abc", 0, 1},
      {"+-1", 0, 2},
  };
  for (const auto& c : cases) {
    const Conversion result = textToNumber(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.errorPosition, c.errorPosition) << '"' << c.text << '"';
  }
}

// Text that is no number keeps its own error position; a valid number outside 16 bits reports
// length plus 1, so "32768" gives 6.
TEST(TextToNumberTest, ASixteenBitNumberFailsPastItsEndWhenItWouldWrap) {
  const struct {
    const char* text;
    int32_t value;
    int errorPosition;
  } cases[] = {
      {"160", 160, 0}, {"32767", 32767, 0}, {"-32768", -32768, 0},
      {"32768", 0, 6}, {"65536", 0, 6},     {"-32769", 0, 7},
      {"160x", 0, 4},
  };
  for (const auto& c : cases) {
    const Conversion result = textToInt16(c.text);
    EXPECT_EQ(result.value, c.value) << c.text;
    EXPECT_EQ(result.errorPosition, c.errorPosition) << c.text;
  }
}

}  // namespace
}  // namespace bbs
