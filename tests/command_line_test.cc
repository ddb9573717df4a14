// Command lines with characters outside ASCII: look-alikes of digits and
// letters are refused as the bad arguments they are, never read as the
// ASCII characters they resemble.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/board_files.h"
#include "common/testing/board_testing.h"
#include "purge/testing/board_fixture.h"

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

}  // namespace
