/*
 * Checks the shaping functions and the twin writer on tables of inputs at their edges: empty text,
 * lengths around 80, markers without a following byte and numbers wider than their column. The
 * functions keep no state, so their cases are independent, while the twin writer's steps build on
 * one another in one object.
 */
#include "bulletin/text_shaping.h"

#include <gtest/gtest.h>

#include "bulletin/twin_writer.h"

namespace bulletin {
namespace {

struct ShapingCase {
  std::string input;
  std::string expected;
};

TEST(TextShapingTest, StripMarkers) {
  // The literal with 0x03 is split in two because a hex escape runs on through every hex digit
  // after it and would swallow "1b". In "^^x" the first "^" takes the second, so the "x" stays.
  const ShapingCase cases[] = {
      {"^3My Board^0", "My Board"},
      {"^1My ^2Board", "My Board"},
      {"Board^", "Board"},
      {std::string("a\x03"
                   "1b"),
       "ab"},
      {"^^x", "x"},
      {"", ""},
      {"^3^3^3^3", ""},
      {std::string(100, 'x'), std::string(80, 'x')},
      // Cut to 80 first: the marker at 79 loses the character after it.
      {std::string(79, 'x') + "^ab", std::string(79, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stripMarkers(c.input), c.expected) << c.input;
  }
}

TEST(TextShapingTest, CentreText) {
  // Padding ends between 77 and 78 characters: (79 - 77) / 2 is 1, (79 - 78) / 2 rounds down to 0.
  const std::pair<std::string, std::string> cases[] = {
      {"My Board", std::string(35, ' ') + "My Board"},
      {"", std::string(39, ' ')},
      {std::string(77, 'x'), " " + std::string(77, 'x')},
      {std::string(78, 'x'), std::string(78, 'x')},
      {std::string(79, 'x'), std::string(79, 'x')},
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(90, 'x'), std::string(80, 'x')},
  };
  for (const auto& [text, centred] : cases) {
    EXPECT_EQ(centreText(text), centred) << text.size();
  }
}

TEST(TextShapingTest, PadNumberAndRepeatChar) {
  struct Case {
    int64_t value;
    int width;
    char fill;
    const char* padded;
  };
  // A minus sign counts towards the width, so -5 in a width of 4 gets two spaces.
  const Case cases[] = {
      {1234, 8, ' ', "    1234"},
      {123456789, 8, ' ', "123456789"},
      {0, 3, '0', "000"},
      {-5, 4, ' ', "  -5"},
      // Several terabytes in kilobytes: wider than the column, never cut.
      {8'000'000'000'000 / 1024, 8, ' ', "7812500000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(padNumber(c.value, c.width, c.fill), c.padded) << c.value;
  }
  EXPECT_EQ(repeatChar(0, 'x'), "");
  EXPECT_EQ(repeatChar(3, '\xFA'), "\xFA\xFA\xFA");
  EXPECT_EQ(repeatChar(80, '-').size(), 80u);
}

TEST(TwinWriterTest, AnsiCopyGetsColoursPlainCopyTheTextAlone) {
  TwinWriter writer;
  writer.writePiece("", "");
  EXPECT_EQ(writer.ansiCopy(), "");
  EXPECT_EQ(writer.plainCopy(), "");
  writer.writeLine("", "");
  EXPECT_EQ(writer.ansiCopy(), "\r\n");
  EXPECT_EQ(writer.plainCopy(), "\r\n");
  writer.writePiece("\x1b[1;36m", "AB");
  // The cut applies to each piece and not to the line: "AB" and 80 of the 85 characters make a
  // line of 82.
  writer.writeLine("\x1b[0m", std::string(85, 'z'));
  EXPECT_EQ(writer.ansiCopy(),
            "\r\n\x1b[1;36mAB\x1b[0m" + std::string(80, 'z') + "\r\n");
  EXPECT_EQ(writer.plainCopy(), "\r\nAB" + std::string(80, 'z') + "\r\n");
}

}  // namespace
}  // namespace bulletin
