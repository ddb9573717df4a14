// Whole bulletin runs through the library on a faked host: the command
// line, STATUS.DAT, the bulletin directory and full disks.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulletin/bulletin.h"
#include "common/board/testing/board_bytes.h"
#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"

namespace bulletin {
namespace {

using bbs::testing::directoryNames;
using bbs::testing::readFile;
using bbs::testing::writeFile;

// A STATUS.DAT with `bulletinDirectory` and the system title `title`, zero
// elsewhere.
std::string rawStatus(const std::string& bulletinDirectory,
                      const std::string& title) {
  return bbs::testing::rawStatus({.bulletinDirectory = bulletinDirectory,
                                  .systemTitle = title,
                                  .patternStep = 0});
}

// Each test gets a board of its own in a scratch directory and drives runBulletin from the command
// line to the finished files. run() passes the faked host and the in-memory terminal, so a test
// can change STATUS.DAT or the host between runs and compare exit status, output and folder
// contents.
class BulletinRunTest : public ::testing::Test {
 protected:
  BulletinRunTest() {
    bbs::testing::makeDirectories(board / "BULL");
    // The trailing backslash matters, because the run appends the file name directly to this
    // directory. The markers in the title are stripped to "My Board".
    writeFile(board / "STATUS.DAT", rawStatus("BULL\\", "^1My ^2Board"));
    env.drives = {{102400000, 25600000}};
  }

  int run(const std::vector<std::string>& arguments) {
    // Cleared first, so that a test with several runs compares the output of the latest one alone.
    terminal.output.clear();
    return runBulletin(arguments, env, terminal);
  }

  bbs::testing::ScratchDirectory board;
  // Built from board.path(), so it must stay declared after `board`.
  bbs::testing::FakeEnv env{board.path()};
  bbs::testing::MemoryTerminal terminal;
};

TEST_F(BulletinRunTest, WritesBothCopiesAndSaysNothing) {
  ASSERT_EQ(run({"5"}), 0);
  EXPECT_EQ(terminal.output, "");
  EXPECT_EQ(directoryNames(board / "BULL"),
            (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
  const std::string plain = readFile(board / "BULL/BULLET5.MSG");
  // The first line takes 6 bytes; the 8-character title is then centred by (79 - 8) / 2 = 35
  // spaces and ended by CR LF.
  EXPECT_EQ(plain.substr(0, 6 + 35 + 8 + 2),
            "@7@!\r\n" + std::string(35, ' ') + "My Board\r\n");
  EXPECT_EQ(readFile(board / "BULL/BULLET5.ANS").substr(0, 6), "@7@!\r\n");
}

// However often the run looks names up in a folder (the board directory,
// the bulletin folder for both copies and for what killed runs left), it
// reads the folder from the host once.
TEST_F(BulletinRunTest, EachFolderIsReadOnce) {
  // The second round finds the bulletin files already there, so replacing them must cost no
  // further reading either.
  for (int round = 0; round < 2; ++round) {
    env.folderReadings.clear();
    ASSERT_EQ(run({"5"}), 0);
    int bulletinReadings = 0;
    for (const auto& [folder, readings] : env.folderReadings) {
      EXPECT_EQ(readings, 1) << folder;
      // Added up rather than assigned, so BULL read under two spellings of its path would count as
      // 2 and fail below.
      if (bbs::hostFileName(folder) == "BULL") bulletinReadings += readings;
    }
    EXPECT_EQ(bulletinReadings, 1)
        << ::testing::PrintToString(env.folderReadings);
  }
}

TEST_F(BulletinRunTest, NumberIsCutToTwoCharactersAndMustNameAFile) {
  ASSERT_EQ(run({"123"}), 0);
  EXPECT_EQ(directoryNames(board / "BULL"),
            (std::vector<std::string>{"BULLET12.ANS", "BULLET12.MSG"}));
  // The first two have the wrong number of arguments; the rest fail in bulletinNumberOf, "5." for
  // its second character and the last for a byte above 0x7F.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"5", "6"},
                                             {""},
                                             {".."},
                                             {"/x"},
                                             {"\\x"},
                                             {"5."},
                                             {"*"},
                                             {"\xE9"}}) {
    EXPECT_EQ(run(arguments), 2);
    EXPECT_EQ(terminal.output, "Incorrect Command Line. Program HALTED!!\n");
  }
  EXPECT_EQ(directoryNames(board / "BULL").size(), 2u);
  EXPECT_EQ(directoryNames(board.path()),
            (std::vector<std::string>{"BULL", "STATUS.DAT"}));
}

TEST_F(BulletinRunTest, MissingOrShortStatusAndMissingDirectory) {
  // The file exists but is too short for a record, so its name resolves and the stop comes from
  // reading it.
  writeFile(board / "STATUS.DAT", std::string(100, '\0'));
  EXPECT_EQ(run({"5"}), 100);
  EXPECT_EQ(terminal.output, "Runtime error 100 at read STATUS.DAT.\n");

  // The stop names the .ANS copy because that one is resolved first.
  writeFile(board / "STATUS.DAT", rawStatus("C:\\NOWHERE\\", "Board"));
  EXPECT_EQ(run({"5"}), 3);
  EXPECT_EQ(terminal.output, "Runtime error 003 at create BULLET5.ANS.\n");

  std::filesystem::remove(board / "STATUS.DAT");
  EXPECT_EQ(run({"5"}), 1);
  EXPECT_EQ(terminal.output, "STATUS.DAT not found. Program HALTED!!\n");
  EXPECT_EQ(directoryNames(board / "BULL"), std::vector<std::string>{});
}

TEST_F(BulletinRunTest, TitleOfMarkersOrTooLong) {
  writeFile(board / "STATUS.DAT", rawStatus("BULL\\", "^1^2^3^4"));
  ASSERT_EQ(run({"1"}), 0);
  // Nothing is left of the title, so its line is (79 - 0) / 2 = 39 spaces and CR LF, 41 bytes.
  EXPECT_EQ(readFile(board / "BULL/BULLET1.MSG").substr(6, 41),
            std::string(39, ' ') + "\r\n");
  writeFile(board / "STATUS.DAT", rawStatus("BULL\\", std::string(200, 'T')));
  ASSERT_EQ(run({"1"}), 0);
  // Cut to 80 characters, the title gets (79 - 80) / 2 spaces, which rounds toward zero to none.
  EXPECT_EQ(readFile(board / "BULL/BULLET1.MSG").substr(6, 82),
            std::string(80, 'T') + "\r\n");
}

TEST_F(BulletinRunTest, FullDiskKeepsThePreviousBulletinWhole) {
  writeFile(board / "BULL/BULLET5.ANS", "old ansi");
  writeFile(board / "BULL/BULLET5.MSG", "old plain");
  // With 1, the .ANS content is accepted and the .MSG content fails. The old .ANS must survive
  // that too, which holds because both copies are prepared before either is committed.
  for (int failing : {0, 1}) {
    env.failReplacementsFrom(failing);
    EXPECT_EQ(run({"5"}), 101);
    EXPECT_EQ(terminal.output,
              failing == 0 ? "Runtime error 101 at write BULLET5.ANS.\n"
                           : "Runtime error 101 at write BULLET5.MSG.\n");
    EXPECT_EQ(readFile(board / "BULL/BULLET5.ANS"), "old ansi");
    EXPECT_EQ(readFile(board / "BULL/BULLET5.MSG"), "old plain");
    // Two names also mean that the failed run left no new content beside the bulletins.
    EXPECT_EQ(directoryNames(board / "BULL").size(), 2u);
  }
}

}  // namespace
}  // namespace bulletin
