// Both programs on boards whose folders the board knows by DOS names only:
// DOSBox's aliases of long host names, and names with CP437 letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Each case builds its own scratch root, whose folder C stands for drive C:, and runs both
// programs from the board's folder, so a stored DOS path must lead back to the long host folder.
TEST(DosNamesTest, ABoardInLongNamedFoldersIsFoundByItsAliases) {
  struct Case {
    const char* board;          // below the drive's folder
    const char* data;           // below the board
    const char* dataDirectory;  // as stored
  };
  // The space in "User Data" forces an alias although only eight letters remain. In the second
  // case the host name holds ü as UTF-8 (C3 BC) and the stored path as CP437 (81); T is no hex
  // digit, so it ends each escape.
  const Case cases[] = {
      {"Telegard BBS", "User Data", "C:\\TELEGA~1\\USERDA~1\\"},
      {"TG", "D\xc3\xbcTA", "C:\\TG\\D\x81TA\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDirectory);
    bbs::testing::ScratchDirectory root;
    const std::string board = root / "C/" + c.board;
    const std::string data = board + "/" + c.data;
    const std::string bulletins = board + "/Bulletin Files";
    bbs::testing::makeDirectories(data);
    bbs::testing::makeDirectories(bulletins);
    // Searching from index 3 skips the backslash of "C:\": in the first case the next one is at
    // 11, so 12 characters, "C:\TELEGA~1\", are kept.
    const std::string bulletinDirectory =
        std::string(c.dataDirectory)
            .substr(0, std::string(c.dataDirectory).find('\\', 3) + 1) +
        "BULLET~1\\";
    writeFile(board + "/STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = c.dataDirectory,
                                       .bulletinDirectory = bulletinDirectory,
                                       .activeUserCount = 2}));
    const bbs::Date today = bbs::Env::Default()->today();
    writeFile(
        data + "/USER.LST",
        bbs::testing::rawUserFile({{"STAYS", purge::testing::daysAgo(today, 1)},
                                   {"GOES", "01/01/99"}}));
    writeFile(data + "/NAMES.LST", "");

    const auto purge = runProgram(VACATER_PATH, {"160"}, board);
    EXPECT_EQ(purge.exitStatus, 0) << purge.output;
    EXPECT_EQ(bbs::testing::lines(purge.output).back(),
              "    Total of 1 Users deleted...");
    // The index started empty, so both entries come from the purge; STAYS keeps number 1.
    EXPECT_EQ(readFile(data + "/NAMES.LST"),
              purge::testing::rawNameEntry("SysOp", 0) +
                  purge::testing::rawNameEntry("STAYS", 1));

    // Output that went to any other folder would leave this list short.
    const auto bulletin = runProgram(GAUGEBAR_PATH, {"5"}, board);
    EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
    EXPECT_EQ(bbs::testing::directoryNames(bulletins),
              (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
  }
}

}  // namespace
