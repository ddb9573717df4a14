// Both built programs on boards as sysops keep them next to an emulator,
// with and without the emulator's configuration: a backup copy inside the
// board, a second data folder, another board further up the tree, data on
// another drive, and stored paths that try to leave the board's drive. Each
// case ends on the right board or in a clear stop that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::lines;
using bbs::testing::makeDirectories;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::Snapshot;
using bbs::testing::snapshot;
using bbs::testing::writeFile;

constexpr char kNoUserFile[] =
    " Could not find/open Telegard 2.5 USER.LST - ???";

bool onPosix() { return bbs::isAbsoluteHostPath("/"); }

class EmulatorDrives : public ::testing::Test {
 protected:
  // No configuration of the test's own account is ever read.
  EmulatorDrives()
      : home_("HOME", root / "home"),
        local_("LOCALAPPDATA", root / "local"),
        named_("DOSBOX_CONF", "") {}

  // STATUS.DAT in `board` (below the scratch folder) naming `data` and
  // `bulletins`.
  void writeStatus(const std::string& board, const std::string& data,
                   const std::string& bulletins = "") {
    makeDirectories(root / board);
    writeFile(root / board + "/STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = data,
                                       .bulletinDirectory = bulletins,
                                       .activeUserCount = 2}));
  }
  // Users STAYS and GOES (long gone) in folder `data`.
  void writeUsers(const std::string& data) {
    makeDirectories(root / data);
    const bbs::Date today = bbs::Env::Default()->today();
    writeFile(root / data + "/USER.LST",
              purge::testing::rawUserFile(
                  {{"STAYS", purge::testing::daysAgo(today, 1)},
                   {"GOES", "01/01/99"}}));
    writeFile(root / data + "/NAMES.LST", "");
  }
  bool purged(const std::string& data) {
    return readFile(root / data + "/NAMES.LST") ==
           purge::testing::rawNameEntry("SysOp", 0) +
               purge::testing::rawNameEntry("STAYS", 1);
  }
  // A configuration file at `file` (below the scratch folder) whose
  // [autoexec] holds `mounts`, each "LETTER FOLDER" below the scratch
  // folder.
  std::string writeConfiguration(const std::string& file,
                                 const std::vector<std::string>& mounts) {
    std::string text = "[sdl]\nfullscreen=false\n\n[autoexec]\n# the board\n";
    for (const std::string& mount : mounts) {
      text += "mount " + mount.substr(0, 1) + " \"" + (root / mount.substr(2)) +
              "\"\n";
    }
    text += "c:\ncd \\TG\n";
    const std::string path = root / file;
    makeDirectories(path.substr(0, path.rfind('/')));
    writeFile(path, text);
    return path;
  }
  // The file DOSBox 0.74 reads by itself on this host.
  std::string usualFile() const {
    return onPosix() ? "home/.dosbox/dosbox-0.74-3.conf"
                     : "local/DOSBox/dosbox-0.74-3.conf";
  }
  ProgramRun vacater(const std::string& board) {
    return runProgram(VACATER_PATH, {"160"}, root / board);
  }
  ProgramRun gaugebar(const std::string& board) {
    return runProgram(GAUGEBAR_PATH, {"5"}, root / board);
  }
  static bool says(const ProgramRun& run, const std::string& line) {
    const std::vector<std::string> output = lines(run.output);
    return std::find(output.begin(), output.end(), line) != output.end();
  }

  bbs::testing::ScratchDirectory root;

 private:
  bbs::testing::ScopedVariable home_;
  bbs::testing::ScopedVariable local_;
  bbs::testing::ScopedVariable named_;
};

// Case 1: `cp -a DATA TG/DATA` run in C/TG left a copy, C/TG/TG/DATA.
TEST_F(EmulatorDrives, ACopyOfTheDataInsideTheBoardIsNeverPurged) {
  writeStatus("C/TG", "C:\\TG\\DATA\\");
  writeUsers("C/TG/DATA");
  writeUsers("C/TG/TG/DATA");
  const std::string copy = readFile(root / "C/TG/TG/DATA/USER.LST");
  const ProgramRun run = vacater("C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(lines(run.output).back(), "    Total of 1 Users deleted...");
  EXPECT_TRUE(purged("C/TG/DATA"));
  EXPECT_EQ(readFile(root / "C/TG/TG/DATA/USER.LST"), copy);
  EXPECT_EQ(readFile(root / "C/TG/TG/DATA/NAMES.LST"), "");
  EXPECT_EQ(readFile(root / "C/TG/STATUS.DAT")[5415], 1);
}

// Case 2: data directory C:\DATA\, and the board C:\BBS has a DATA\ of
// its own.
TEST_F(EmulatorDrives, TwoFoldersThatCouldBeCStopTheRunUntilTheMapSaysWhich) {
  writeStatus("C/BBS", "C:\\DATA\\");
  writeUsers("C/DATA");
  writeUsers("C/BBS/DATA");
  const Snapshot before = snapshot(root.path());
  ProgramRun run = vacater("C/BBS");
  EXPECT_EQ(run.exitStatus, 3) << run.output;
  const std::vector<std::string> output = lines(run.output);
  ASSERT_GE(output.size(), 2u);
  EXPECT_TRUE(output[output.size() - 2].starts_with("C: could be any of "))
      << run.output;
  EXPECT_NE(output[output.size() - 2].find("DOSBOX_CONF"), std::string::npos);
  EXPECT_EQ(output.back(), "Runtime error 003 at open USER.LST.");
  EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";

  const std::string map = writeConfiguration("dosbox.conf", {"C C"});
  bbs::testing::ScopedVariable named("DOSBOX_CONF", map);
  run = vacater("C/BBS");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(says(run, " Drives as mounted in " + map)) << run.output;
  EXPECT_TRUE(purged("C/DATA"));
  EXPECT_EQ(readFile(root / "C/BBS/DATA/NAMES.LST"), "");
  // A file named outside ASCII is named in the host's own letters.
  const std::string accented =
      writeConfiguration("r\xc3\xa9glages.conf", {"C C"});
  bbs::testing::ScopedVariable renamed("DOSBOX_CONF", accented);
  run = vacater("C/BBS");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(says(run, " Drives as mounted in " + accented)) << run.output;
}

// Case 3: a relative data directory and bulletin directory C:\TG\BULL\,
// empty, while another board further up has TG/BULL/BULLET5.ANS.
TEST_F(EmulatorDrives, TheFirstBulletinGoesToThisBoardsOwnFolder) {
  writeStatus("C/TG", "DATA\\", "C:\\TG\\BULL\\");
  makeDirectories(root / "C/TG/BULL");
  makeDirectories(root / "TG/BULL");
  writeFile(root / "TG/BULL/BULLET5.ANS", "the other board's bulletin");
  writeFile(root / "TG/BULL/BULLET5.MSG", "the other board's bulletin");
  const ProgramRun run = gaugebar("C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(bbs::testing::directoryNames(root / "C/TG/BULL"),
            (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
  EXPECT_EQ(readFile(root / "TG/BULL/BULLET5.ANS"),
            "the other board's bulletin");
}

// Case 4: data directory D:\TG\DATA\, D: mounted elsewhere, and a stale
// TG/DATA under the C: folder.
TEST_F(EmulatorDrives, DataOnAnotherDriveIsReachedOnlyThroughTheMap) {
  writeStatus("C/TG", "D:\\TG\\DATA\\");
  writeUsers("C/TG/DATA");
  writeUsers("D/TG/DATA");
  const Snapshot before = snapshot(root.path());
  ProgramRun run = vacater("C/TG");
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_TRUE(says(run,
                   "D: is known only from the emulator's configuration: name "
                   "the emulator's configuration file in DOSBOX_CONF; nothing "
                   "was changed."))
      << run.output;
  EXPECT_TRUE(says(run, kNoUserFile)) << run.output;
  EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";

  // The emulator's own file, where it keeps it: a file whose drives do
  // not hold the board is passed over.
  writeConfiguration(onPosix() ? "home/.dosbox/dosbox-0.74.conf"
                               : "local/DOSBox/dosbox-0.74.conf",
                     {"C D"});
  writeConfiguration(usualFile(), {"C C", "D D"});
  run = vacater("C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  // The file as the host joins its path.
  const std::vector<std::string> output = lines(run.output);
  EXPECT_TRUE(std::any_of(output.begin(), output.end(),
                          [](const std::string& line) {
                            return line.starts_with(" Drives as mounted in ") &&
                                   line.ends_with("dosbox-0.74-3.conf");
                          }))
      << run.output;
  EXPECT_TRUE(purged("D/TG/DATA"));
  EXPECT_EQ(readFile(root / "C/TG/DATA/NAMES.LST"), "");
}

TEST_F(EmulatorDrives, DosboxConfThatCannotServeStopsTheRun) {
  writeStatus("C/TG", "C:\\TG\\DATA\\", "C:\\TG\\");
  writeUsers("C/TG/DATA");
  const std::string elsewhere = writeConfiguration("other.conf", {"C D"});
  const Snapshot before = snapshot(root.path());
  for (const std::string& named : {root / "missing.conf", elsewhere}) {
    SCOPED_TRACE(named);
    bbs::testing::ScopedVariable variable("DOSBOX_CONF", named);
    const ProgramRun purge = vacater("C/TG");
    EXPECT_EQ(purge.exitStatus, 3) << purge.output;
    EXPECT_EQ(lines(purge.output).back(),
              "Runtime error 003 at open USER.LST.");
    const ProgramRun bulletin = gaugebar("C/TG");
    EXPECT_EQ(bulletin.exitStatus, 3);
    ASSERT_EQ(lines(bulletin.output).size(), 2u) << bulletin.output;
    EXPECT_TRUE(lines(bulletin.output)[0].ends_with("nothing was changed."));
    EXPECT_EQ(lines(bulletin.output)[1],
              "Runtime error 003 at create BULLET5.ANS.");
    EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";
  }
}

// Issue 17's stored paths: none leaves the board's drive.
TEST_F(EmulatorDrives, StoredBulletinDirectoriesNeverLeaveTheBoardsDrive) {
  makeDirectories(root / "outside/t3/sub");
  makeDirectories(root / "ETC");
  writeUsers("C/TG/DATA");
  const std::string outside = (root / "outside/t3/sub/");
  for (const bool withMap : {false, true}) {
    for (const std::string& bulletins :
         {outside, std::string("C:\\..\\..\\..\\outside\\t3\\sub\\"),
          std::string("..\\..\\..\\outside\\t3\\sub\\"),
          std::string("D:\\ETC\\"), std::string("/outside/t3/sub/")}) {
      SCOPED_TRACE(bulletins + (withMap ? " with a map" : " without a map"));
      writeStatus("C/TG", "C:\\TG\\DATA\\", bulletins);
      const std::string map = writeConfiguration("dosbox.conf", {"C C"});
      bbs::testing::ScopedVariable named("DOSBOX_CONF", withMap ? map : "");
      const Snapshot before = snapshot(root.path());
      const ProgramRun run = gaugebar("C/TG");
      EXPECT_EQ(run.exitStatus, 3) << run.output;
      EXPECT_EQ(lines(run.output).back(),
                "Runtime error 003 at create BULLET5.ANS.");
      EXPECT_TRUE(snapshot(root.path()) == before) << "a file was written";
    }
  }
}

// GAUGEBAR with a map shows the emulator's drives: C:, D: and the image
// E:, not G: after the gap.
TEST_F(EmulatorDrives, TheBulletinShowsTheDrivesOfTheMap) {
  writeStatus("C/TG", "C:\\TG\\DATA\\", "C:\\TG\\");
  writeUsers("C/TG/DATA");
  makeDirectories(root / "D");
  makeDirectories(root / "G");
  writeFile(root / "games.iso", "iso");
  const std::string map =
      writeConfiguration("dosbox.conf", {"C C", "D D", "G G"});
  writeFile(map, readFile(map) + "imgmount e \"" + (root / "games.iso") +
                     "\" -t iso\nmount f \"" + (root / "nowhere") + "\"\n");
  bbs::testing::ScopedVariable named("DOSBOX_CONF", map);
  const ProgramRun run = gaugebar("C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "");
  std::vector<std::string> letters;
  for (const std::string& line : lines(readFile(root / "C/TG/BULLET5.MSG"))) {
    if (line.size() > 8 && line.starts_with("    ") && line[5] == ':') {
      letters.push_back(line.substr(4, 2));
      if (line[4] == 'E') {
        EXPECT_TRUE(line.ends_with("       0        0\r")) << line;
      }
    }
  }
  EXPECT_EQ(letters, (std::vector<std::string>{"C:", "D:", "E:"}));
}

// C:, D: and E: are three folders of one disk: each keeps its line, and the
// disk is added up once.
TEST_F(EmulatorDrives, ADiskIsAddedUpOnceHoweverManyLettersItHolds) {
  writeStatus("C/TG", "C:\\TG\\DATA\\", "C:\\TG\\");
  writeUsers("C/TG/DATA");
  makeDirectories(root / "D");
  makeDirectories(root / "E");
  bbs::testing::ScopedVariable named(
      "DOSBOX_CONF", writeConfiguration("dosbox.conf", {"C C", "D D", "E E"}));
  const ProgramRun run = gaugebar("C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<std::string> report =
      lines(readFile(root / "C/TG/BULLET5.MSG"));
  std::vector<std::string> figures;  // the drives' and then the totals'
  for (const std::string& line : report) {
    if ((line.starts_with("    ") && line.size() > 8 && line[5] == ':') ||
        line.starts_with("       \xC8")) {
      figures.push_back(line.substr(line.size() - 18));
    }
  }
  ASSERT_EQ(figures.size(), 4u) << readFile(root / "C/TG/BULLET5.MSG");
  EXPECT_EQ(figures[3], figures[0]);
}

// A board in a Windows drive's own folders, STATUS.DAT naming C:\\ and the
// whole path from the drive's root, as on a real C:\\TG: found without a
// map on Windows, where the drive's root is C:, and never on POSIX, where
// "/" is no drive.
TEST_F(EmulatorDrives, ABoardOnARealDriveIsFoundWithoutAMapOnWindows) {
  makeDirectories(root / "TG");
  const std::string board = bbs::testing::dosPathFromHostRoot(root / "TG");
  // qemu-user shows its own root for the host's, so no DOS path leads from
  // there to the board.
  if (board.empty()) GTEST_SKIP() << "no DOS path from the host's root here";
  writeStatus("TG", board + "\\DATA\\", board + "\\");
  writeUsers("TG/DATA");
  const ProgramRun purge = vacater("TG");
  const ProgramRun bulletin = gaugebar("TG");
  if (onPosix()) {
    EXPECT_EQ(purge.exitStatus, 1) << purge.output;
    EXPECT_TRUE(says(purge, kNoUserFile)) << purge.output;
    EXPECT_EQ(bulletin.exitStatus, 3) << bulletin.output;
    return;
  }
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_TRUE(purged("TG/DATA"));
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
  EXPECT_NE(readFile(root / "TG/BULLET5.MSG"), "");
}

}  // namespace
