// The programs' command lines end to end: look-alikes of digits and letters
// are refused as the bad arguments they are, never read as the ASCII
// characters they resemble; a preview request in any spelling changes
// nothing, whatever else stands there; both programs tell their version.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/board/version.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::runProgram;
using bbs::testing::writeFile;

TEST(CommandLineTest, LookAlikesOfDigitsAndLettersAreRefused) {
  bbs::testing::ScratchDirectory board;
  bbs::testing::makeDirectories(board / "DATA");
  writeFile(board / "STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "DATA\\"}));
  writeFile(board / "DATA/USER.LST",
            bbs::testing::rawUserFile({{"GONE", "01/01/99"}}));
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());
  // Full-width 5, l with stroke, full-width 160.
  for (const char* number : {"\xef\xbc\x95", "\xc5\x82"}) {
    const auto run = runProgram(GAUGEBAR_PATH, {number}, board.path());
    EXPECT_EQ(run.exitStatus, 2) << number;
    EXPECT_EQ(run.output, "Incorrect Command Line. Program HALTED!!\n");
  }
  const auto run = runProgram(
      VACATER_PATH, {"\xef\xbc\x91\xef\xbc\x96\xef\xbc\x90"}, board.path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find("VACATER 160"), std::string::npos);
  EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before);
}

// Every spelling of a preview a sysop may type or paste, next to -K or
// not, leaves every byte of every board file as it was.
TEST(CommandLineTest, APreviewInAnySpellingChangesNoByte) {
  bbs::testing::ScratchDirectory board;
  bbs::testing::makeDirectories(board / "DATA");
  writeFile(board / "STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "DATA\\"}));
  writeFile(board / "DATA/USER.LST",
            bbs::testing::rawUserFile(
                {{"GONE", "01/01/99"}, {"LONG GONE", "06/15/19"}}));
  writeFile(board / "DATA/NAMES.LST",
            purge::testing::rawNameEntry("SysOp", 0) +
                purge::testing::rawNameEntry("GONE", 1));
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());
  // As word processors and web pages turn "-" and "--" into.
  const std::string enDash = "\xe2\x80\x93";
  const std::string emDash = "\xe2\x80\x94";
  const std::string minus = "\xe2\x88\x92";
  const std::string fullWidthHyphen = "\xef\xbc\x8d";
  const std::vector<std::vector<std::string>> commandLines = {
      {"160", "-K", "-P"},
      {"160", "-P", "-K"},
      {"160", "-k", "x", "--dry-run"},
      {"160", "/P"},
      {"160", "/kp"},
      {"160", "--preview"},
      {"160", "-n"},
      {"160", "-dry-run"},
      {"160", "--DRY-RUN"},
      {"160", "-KP"},
      {"160", "-PK"},
      {"160", enDash + "dry-run"},
      {"160", "-K", emDash + "P"},
      {"160", fullWidthHyphen + "p"},
      {"160", minus + minus + "preview"},
      {"160", "-K", "-P\r"},  // a crontab saved with CR LF line ends
  };
  for (const auto& arguments : commandLines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const auto run = runProgram(VACATER_PATH, arguments, board.path());
    EXPECT_EQ(run.exitStatus, 0) << shown << run.output;
    EXPECT_NE(run.output.find(
                  " Preview only: nothing is changed, no file is written."),
              std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("    Total of 2 Users would be deleted..."),
              std::string::npos)
        << shown;
    EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before) << shown;
  }
  // The same board is purged for real by -K alone.
  const auto run = runProgram(VACATER_PATH, {"160", "-K"}, board.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("    Total of 2 Users deleted..."),
            std::string::npos);
  EXPECT_FALSE(bbs::testing::snapshot(board.path()) == before);
}

// --version answers on one line, banner-less, anywhere: no board is needed.
TEST(CommandLineTest, BothProgramsTellTheirVersion) {
  bbs::testing::ScratchDirectory empty;
  for (const char* program : {VACATER_PATH, GAUGEBAR_PATH}) {
    const auto run = runProgram(program, {"--version"}, empty.path());
    EXPECT_EQ(run.exitStatus, 0) << program;
    const std::string name =
        std::string(program).find("vacater") != std::string::npos ? "vacater"
                                                                  : "gaugebar";
    EXPECT_TRUE(
        std::regex_match(run.output, std::regex(name + " [0-9]+\\.[0-9]+\n")))
        << run.output;
    // The project's version, as the manual pages and packages carry it.
    EXPECT_EQ(run.output,
              name + " " + std::string(bbs::programVersion()) + "\n");
  }
  EXPECT_TRUE(bbs::testing::snapshot(empty.path()).empty());
}

}  // namespace
