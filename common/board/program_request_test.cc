/*
 * Checks programRequest() with a table of whole command lines and plainOption() with single
 * arguments. The table covers places, spellings, the order of two requests and near misses that
 * must stay kNone.
 */
#include "common/board/program_request.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

struct RequestCase {
  std::vector<std::string> arguments;
  ProgramRequest expected;
};

TEST(ProgramRequestTest, HelpAndVersionAreFoundAnywhereInAnySpelling) {
  // Three UTF-8 bytes that fold to one "-": enDash + "help" becomes "-help", and two of `minus`
  // before "help" make "--help".
  const std::string enDash = "\xe2\x80\x93";
  const std::string minus = "\xe2\x88\x92";
  const RequestCase cases[] = {
      {{"--help"}, ProgramRequest::kHelp},
      {{"160", "--help"}, ProgramRequest::kHelp},
      {{"160", "-K", "-h"}, ProgramRequest::kHelp},
      {{"160", "-?"}, ProgramRequest::kHelp},
      {{"/?"}, ProgramRequest::kHelp},
      {{"160", "/H"}, ProgramRequest::kHelp},
      {{"160", "-HELP"}, ProgramRequest::kHelp},
      {{"160", "/help"}, ProgramRequest::kHelp},
      {{"160", enDash + "help"}, ProgramRequest::kHelp},
      {{"160", minus + minus + "help"}, ProgramRequest::kHelp},
      {{"160", "--help\r"}, ProgramRequest::kHelp},  // a CR LF crontab
      {{"160", "-P", "--help"}, ProgramRequest::kHelp},
      {{"--version"}, ProgramRequest::kVersion},
      {{"160", "-K", "--version"}, ProgramRequest::kVersion},
      {{"5", "-VERSION"}, ProgramRequest::kVersion},
      {{"160", enDash + "version"}, ProgramRequest::kVersion},
      // The first request on the line is the one answered.
      {{"--version", "--help"}, ProgramRequest::kVersion},
      {{"160", "-h", "--version"}, ProgramRequest::kHelp},
      // Nothing else is either: these keep the second argument's old rule.
      {{}, ProgramRequest::kNone},
      {{"160"}, ProgramRequest::kNone},
      {{"160", "-K"}, ProgramRequest::kNone},
      {{"160", "-P"}, ProgramRequest::kNone},
      {{"160", "help"}, ProgramRequest::kNone},
      {{"160", "-hk"}, ProgramRequest::kNone},
      {{"160", "---help"}, ProgramRequest::kNone},
      {{"160", "-v"}, ProgramRequest::kNone},
      {{"160", "--versions"}, ProgramRequest::kNone},
      {{"160", "?"}, ProgramRequest::kNone},
  };
  for (const RequestCase& c : cases) {
    // The arguments joined by spaces name the failing case; the case without arguments shows as an
    // empty string.
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    EXPECT_EQ(programRequest(c.arguments), c.expected) << shown;
  }
}

TEST(ProgramRequestTest, PlainOptionFoldsDashesCaseAndSurroundingBlanks) {
  // Only the outer blanks go, the space and tab before and the CR and LF after; the inner dash
  // stays.
  EXPECT_EQ(plainOption(" \t-DRY-Run\r\n"), "-dry-run");
  EXPECT_EQ(plainOption("\xe2\x80\x94P"), "-p");
  // Two different look-alikes in a row give two dashes, as each is replaced on its own.
  EXPECT_EQ(plainOption("\xef\xbc\x8d\xef\xb9\xa3K"), "--k");
  // Letters outside ASCII are left alone, never folded into ASCII ones.
  EXPECT_EQ(plainOption("\xc3\x89"), "\xc3\x89");
  // An argument of nothing but blanks has no first byte to keep, so plainOption() returns early
  // with an empty string.
  EXPECT_EQ(plainOption(" \r "), "");
}

}  // namespace
}  // namespace bbs
