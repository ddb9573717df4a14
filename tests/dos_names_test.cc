// Both programs on boards whose folders the board knows by DOS names only:
// DOSBox's aliases of long host names, and names with CP437 letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Folder `data`'s user file, with one user to stay and one to go, and an
// empty name index.
void writeUsers(const std::string& data) {
  const bbs::Date today = bbs::Env::Default()->today();
  writeFile(
      data + "/USER.LST",
      purge::testing::rawUserFile({{"STAYS", purge::testing::daysAgo(today, 1)},
                                   {"GOES", "01/01/99"}}));
  writeFile(data + "/NAMES.LST", "");
}

TEST(DosNamesTest, ABoardInLongNamedFoldersIsFoundByItsAliases) {
  struct Case {
    const char* board;          // below the drive's folder
    const char* data;           // below the board
    const char* dataDirectory;  // as stored
  };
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
    const std::string bulletinDirectory =
        std::string(c.dataDirectory)
            .substr(0, std::string(c.dataDirectory).find('\\', 3) + 1) +
        "BULLET~1\\";
    writeFile(board + "/STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = c.dataDirectory,
                                       .bulletinDirectory = bulletinDirectory,
                                       .activeUserCount = 2}));
    writeUsers(data);

    const auto purge = runProgram(VACATER_PATH, {"160"}, board);
    EXPECT_EQ(purge.exitStatus, 0) << purge.output;
    EXPECT_EQ(bbs::testing::lines(purge.output).back(),
              "    Total of 1 Users deleted...");
    EXPECT_EQ(readFile(data + "/NAMES.LST"),
              purge::testing::rawNameEntry("SysOp", 0) +
                  purge::testing::rawNameEntry("STAYS", 1));

    const auto bulletin = runProgram(GAUGEBAR_PATH, {"5"}, board);
    EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
    EXPECT_EQ(bbs::testing::directoryNames(bulletins),
              (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
  }
}

// A data folder named outside ASCII, stored in code page 437 letters, under
// each emulator's own configuration: DOSBox Staging reaches it, DOSBox 0.74
// reaches nothing by such a name, and neither does a file of any other name.
TEST(DosNamesTest, LettersOutsideAsciiAreReadAsTheMapsEmulatorReadsThem) {
  struct Case {
    // Below the home folder, on POSIX hosts and on Windows, whose usual
    // files lie in %LOCALAPPDATA%, here the home folder's "local".
    const char* configuration;
    const char* onWindows;
    bool reached;
  };
  const Case cases[] = {
      {".config/dosbox/dosbox-staging.conf", "local/DOSBox/dosbox-staging.conf",
       true},
      {".config/dosbox-x/dosbox-x-2024.07.01.conf",
       "local/DOSBox-X/dosbox-x.conf", true},
      {".dosbox/dosbox-0.74-3.conf", "local/DOSBox/dosbox-0.74-3.conf", false},
      {"dos/dosbox.conf", "dos/dosbox.conf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    bbs::testing::ScratchDirectory root;
    const std::string home = root / "home";
    const std::string board = home + "/dos/TG";
    const std::string data = board + "/D\xc3\xbcTA";
    bbs::testing::makeDirectories(data);
    const std::string configuration =
        home + "/" +
        (bbs::isAbsoluteHostPath("/") ? c.configuration : c.onWindows);
    bbs::testing::makeDirectories(
        configuration.substr(0, configuration.rfind('/')));
    writeFile(configuration, "[autoexec]\nmount c " + home + "/dos\n");
    writeFile(board + "/STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\D\x81TA\\",
                                       .activeUserCount = 2}));
    writeUsers(data);
    bbs::testing::ScopedVariable homeVariable("HOME", home);
    bbs::testing::ScopedVariable local("LOCALAPPDATA", home + "/local");
    bbs::testing::ScopedVariable xdg("XDG_CONFIG_HOME", "");
    bbs::testing::ScopedVariable named("DOSBOX_CONF", "");

    const bbs::testing::Snapshot before = bbs::testing::snapshot(root.path());
    const auto purge = runProgram(VACATER_PATH, {"160"}, board);
    if (c.reached) {
      EXPECT_EQ(purge.exitStatus, 0) << purge.output;
      EXPECT_EQ(bbs::testing::lines(purge.output).back(),
                "    Total of 1 Users deleted...");
      continue;
    }
    EXPECT_EQ(purge.exitStatus, 1) << purge.output;
    EXPECT_NE(
        purge.output.find(" Could not find/open Telegard 2.5 USER.LST - ???"),
        std::string::npos)
        << purge.output;
    EXPECT_TRUE(bbs::testing::snapshot(root.path()) == before);
  }
}

}  // namespace
