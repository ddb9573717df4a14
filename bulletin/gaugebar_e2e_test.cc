// Runs the built gaugebar in temporary boards laid out as under an
// emulator: the host folder C stands for drive C:, the board is C:\TG and
// STATUS.DAT names the bulletin directory C:\TG\BULLETIN\.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/board/testing/board_bytes.h"
#include "common/testing/scratch_board.h"

namespace bulletin {
namespace {

using bbs::testing::directoryNames;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// gtest constructs the fixture anew for each test, so each one starts with its own board and may
// delete or rename STATUS.DAT without disturbing another.
class GaugebarTest : public ::testing::Test {
 protected:
  GaugebarTest() {
    bbs::testing::makeDirectories(root / "C/TG/BULLETIN");
    writeFile(
        root / "C/TG/STATUS.DAT",
        bbs::testing::rawStatus({.bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                 .systemTitle = "^3The ^5Rusty Modem",
                                 .patternStep = 0}));
  }

  // The board folder is the working directory of the run, because the program looks for STATUS.DAT
  // there.
  bbs::testing::ProgramRun gaugebar(const std::vector<std::string>& arguments) {
    return runProgram(GAUGEBAR_PATH, arguments, root / "C/TG");
  }

  bbs::testing::ScratchDirectory root;
};

TEST_F(GaugebarTest, WritesTheTwinBulletinsInTheDosBulletinDirectory) {
  const auto run = gaugebar({"5"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "");
  const std::string ansi = readFile(root / "C/TG/BULLETIN/BULLET5.ANS");
  const std::string plain = readFile(root / "C/TG/BULLETIN/BULLET5.MSG");
  // Stripping the colour sequences from the ANSI twin must give the plain twin byte for byte, so
  // text written to just one of them fails here.
  EXPECT_EQ(plain, std::regex_replace(ansi, std::regex("\x1b\\[[0-9;]*m"), ""));
  // 6 bytes of "@7@!" with its line end, 32 spaces of centring, 15 characters of title and 2 of
  // line end. The title's ^3 and ^5 colour codes must be gone.
  EXPECT_EQ(plain.substr(0, 6 + 32 + 15 + 2),
            "@7@!\r\n" + std::string(32, ' ') + "The Rusty Modem\r\n");
  // The board's own disk is C:, the first drive line.
  EXPECT_NE(plain.find("\r\n    C: \xBA"), std::string::npos);
  const std::string reset = "\x1b[0m";
  EXPECT_EQ(ansi.substr(ansi.size() - reset.size()), reset);
  // "**END REPORT**" is 14 characters, and its line end makes 16.
  EXPECT_EQ(plain.substr(plain.size() - 16), "**END REPORT**\r\n");
}

TEST_F(GaugebarTest, ExitStatusesTellTheNightlyEventWhatHappened) {
  auto run = gaugebar({});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.output, "Incorrect Command Line. Program HALTED!!\n");
  EXPECT_EQ(gaugebar({"../x"}).exitStatus, 2);
  EXPECT_EQ(gaugebar({"1", "2"}).exitStatus, 2);
  // Refused command lines must leave the bulletin directory empty.
  EXPECT_EQ(directoryNames(root / "C/TG/BULLETIN"), std::vector<std::string>{});

  // The same bytes go back under a lower-case name, which must still be found on a host whose file
  // names are case-sensitive.
  const std::string status = readFile(root / "C/TG/STATUS.DAT");
  std::filesystem::remove(root / "C/TG/STATUS.DAT");
  writeFile(root / "C/TG/status.dat", status);
  EXPECT_EQ(gaugebar({"7"}).exitStatus, 0);
  std::filesystem::remove(root / "C/TG/status.dat");
  run = gaugebar({"7"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "STATUS.DAT not found. Program HALTED!!\n");
}

}  // namespace
}  // namespace bulletin
