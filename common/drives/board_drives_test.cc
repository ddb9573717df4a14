#include "common/drives/board_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/drives/drive_map.h"
#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::makeDirectories;
using testing::writeFile;

// Boards as sysops keep them, below a scratch folder; the programs run in
// the board directory.
class BoardDrivesTest : public ::testing::Test {
 protected:
  // Where C: is found for the data and bulletin directories, below the
  // scratch folder; "none", or "stop: " and the explanation.
  std::string driveC(const std::string& board, const std::string& data,
                     const std::string& bulletins = "") {
    testing::FakeEnv env(root / board);
    DriveRoot drives;
    const Outcome outcome = findBoardDrives(env, data, bulletins, &drives);
    if (!outcome.ok()) return "stop: " + outcome.explanation();
    if (!drives.found()) return "none";
    EXPECT_TRUE(drives.mapFile.empty());
    return shown(drives.drive('C')->hostPath);
  }
  std::string shown(const std::string& hostPath) const {
    std::string rest = hostPath.substr(root.path().size());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;
  }

  testing::ScratchDirectory root;
};

TEST_F(BoardDrivesTest, WithoutAMapCIsNeverAnotherBoardsFolder) {
  // The live board: C/TG with its data in C/TG/DATA and bulletins in
  // C/TG/BULL.
  makeDirectories(root / "C/TG/DATA");
  makeDirectories(root / "C/TG/BULL");
  EXPECT_EQ(driveC("C/TG", "C:\\TG\\DATA\\"), "/C");
  EXPECT_EQ(driveC("C/TG", "\\TG\\DATA\\"), "/C");

  // Case 1: an unpacked backup, C/TG/TG/DATA, qualifies as well; only from
  // C does the board's own path lead into the data directory.
  makeDirectories(root / "C/TG/TG/DATA");
  EXPECT_EQ(driveC("C/TG", "C:\\TG\\DATA\\"), "/C");

  // Case 3: a relative data directory takes the drive from the bulletin
  // directory; another board further up holds TG/BULL as well.
  makeDirectories(root / "TG/BULL");
  EXPECT_EQ(driveC("C/TG", "DATA\\", "C:\\TG\\BULL\\"), "/C");

  // A data directory on another drive, or found nowhere: the bulletin
  // directory gives C:.
  EXPECT_EQ(driveC("C/TG", "D:\\TG\\DATA\\", "C:\\TG\\BULL\\"), "/C");
  EXPECT_EQ(driveC("C/TG", "C:\\GONE\\", "C:\\TG\\BULL\\"), "/C");
  EXPECT_EQ(driveC("C/TG", "DATA\\", "BULL\\"), "none");
}

TEST_F(BoardDrivesTest, SeveralFoldersThatCouldBeCStopTheRun) {
  // Case 2: data directory C:\DATA\, and the board C:\BBS has a DATA of
  // its own: C/BBS and C both hold DATA, and the board's path BBS leads
  // into neither.
  makeDirectories(root / "C/DATA");
  makeDirectories(root / "C/BBS/DATA");
  const std::string stop = driveC("C/BBS", "C:\\DATA\\");
  EXPECT_TRUE(stop.starts_with("stop: C: could be any of ")) << stop;
  EXPECT_NE(stop.find(root / "C/BBS"), std::string::npos) << stop;
  EXPECT_NE(stop.find("DOSBOX_CONF"), std::string::npos) << stop;
  EXPECT_TRUE(stop.ends_with("nothing was changed.")) << stop;
  // Without the copy there is one folder, and it is taken.
  std::filesystem::remove(root / "C/BBS/DATA");
  EXPECT_EQ(driveC("C/BBS", "C:\\DATA\\"), "/C");
}

TEST_F(BoardDrivesTest, DosboxConfNamesTheMapOrStopsTheRun) {
  makeDirectories(root / "dos/TG/DATA");
  makeDirectories(root / "games");
  testing::FakeEnv env(root / "dos/TG");
  env.environment["HOME"] = root / "home";
  DriveRoot drives;
  env.environment["DOSBOX_CONF"] = root / "dosbox.conf";
  Outcome outcome = findBoardDrives(env, "C:\\TG\\DATA\\", "", &drives);
  EXPECT_EQ(outcome.errorNumber(), kPathNotFound);
  EXPECT_EQ(outcome.explanation(), "DOSBOX_CONF names " +
                                       (root / "dosbox.conf") +
                                       ", which cannot be read; nothing was "
                                       "changed.");
  writeFile(root / "dosbox.conf",
            "[autoexec]\nmount c " + (root / "games") + "\n");
  outcome = findBoardDrives(env, "C:\\TG\\DATA\\", "", &drives);
  EXPECT_EQ(outcome.explanation(), "No drive that " + (root / "dosbox.conf") +
                                       " mounts holds " + (root / "dos/TG") +
                                       "; nothing was changed.");
  writeFile(root / "dosbox.conf", "[autoexec]\nmount c " + (root / "dos") +
                                      "\nmount d " + (root / "games") + "\n");
  ASSERT_TRUE(findBoardDrives(env, "C:\\TG\\DATA\\", "", &drives).ok());
  EXPECT_EQ(drives.mapFile, root / "dosbox.conf");
  EXPECT_EQ(shown(drives.drive('D')->hostPath), "/games");
  EXPECT_EQ(unplacedDriveNote(drives, "D:\\X\\"), "");
  EXPECT_EQ(unplacedDriveNote(drives, "E:\\X\\"),
            "E: is not a drive " + (root / "dosbox.conf") +
                " mounts; nothing was changed.");
}

// DOSBox started without -conf reads dosbox.conf in the folder it starts
// in, and only then the user's own file: each is a candidate, and they must
// agree.
TEST_F(BoardDrivesTest, DosboxConfBesideTheBoardIsACandidate) {
  makeDirectories(root / "home/dos/TG/DATA");
  const std::string usual =
      root / (isAbsoluteHostPath("/") ? "home/.dosbox/dosbox-0.74-3.conf"
                                      : "local/DOSBox/dosbox-0.74-3.conf");
  makeDirectories(hostParentDirectory(usual));
  testing::FakeEnv env(root / "home/dos/TG");
  env.environment["HOME"] = root / "home";
  env.environment["LOCALAPPDATA"] = root / "local";
  // Paths with "/" alone, however the host joins them.
  const auto slashed = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  const auto found = [&](const std::string& data = "C:\\TG\\DATA\\") {
    DriveRoot drives;
    const Outcome outcome = findBoardDrives(env, data, "", &drives);
    if (!outcome.ok()) return slashed("stop: " + outcome.explanation());
    if (drives.mapFile.empty()) return std::string("no map");
    return shown(drives.mapFile) + " C=" + shown(drives.drive('C')->hostPath);
  };
  // Above the home folder nothing is read.
  writeFile(root / "dosbox.conf", "[autoexec]\nmount c " + root.path() + "\n");
  EXPECT_EQ(found(), "no map");
  // Relative paths count from the file's folder.
  writeFile(root / "home/dos/dosbox.conf", "[autoexec]\nmount c .\n");
  EXPECT_EQ(found(), "/home/dos/dosbox.conf C=/home/dos/.");
  // A file that agrees changes nothing.
  writeFile(usual, "[autoexec]\nmount c ~/dos/.\n");
  EXPECT_EQ(found(), "/home/dos/dosbox.conf C=/home/dos/.");
  // One that places C: elsewhere stops the run, saying what to set.
  writeFile(usual, "[autoexec]\nmount c ~\n");
  EXPECT_EQ(found(),
            slashed("stop: The board's drives are placed differently by " +
                    (root / "home/dos/dosbox.conf") + " and " + usual +
                    ": set DOSBOX_CONF=" + (root / "home/dos/dosbox.conf") +
                    " or DOSBOX_CONF=" + usual +
                    ", the file DOSBox is started with; nothing was changed."));
  env.environment["DOSBOX_CONF"] = root / "home/dos/dosbox.conf";
  EXPECT_EQ(found(), "/home/dos/dosbox.conf C=/home/dos/.");
  env.environment["DOSBOX_CONF"] = usual;
  EXPECT_EQ(found(), shown(usual) + " C=/home");
  // Named files are joined in order; the first mount of a letter stands.
  env.environment["DOSBOX_CONF"] =
      usual + configurationListSeparator() + (root / "home/dos/dosbox.conf");
  EXPECT_EQ(found(), shown(usual + configurationListSeparator() +
                           (root / "home/dos/dosbox.conf")) +
                         " C=/home");
  // A relative path in any other file cannot be placed.
  env.environment.erase("DOSBOX_CONF");
  writeFile(usual, "[autoexec]\nmount d files\nmount c ~\n");
  EXPECT_EQ(found("D:\\DATA\\"),
            slashed("stop: " + usual +
                    " line 2: the relative path files counts from the folder "
                    "DOSBox is started in: give its full path; nothing was "
                    "changed."));
}

// A board in the real C:\\TG of a Windows host: the drive's root is C:.
// POSIX's "/" is never a drive.
TEST_F(BoardDrivesTest, ADriveRootIsCOnlyOnWindows) {
  makeDirectories(root / "TG/DATA");
  const std::string data =
      testing::dosPathFromHostRoot(root / "TG/DATA") + "\\";
  const std::vector<std::string> top = hostPathNames(root.path());
  testing::FakeEnv env(root / "TG");
  DriveRoot drives;
  ASSERT_TRUE(findBoardDrives(env, data, "", &drives).ok());
  if (hostRootCanBeDrive()) {
    ASSERT_TRUE(drives.found()) << data;
    EXPECT_TRUE(sameHostName(drives.drive('C')->hostPath, top.front()));
  } else {
    EXPECT_FALSE(drives.found()) << data;
  }
}

}  // namespace
}  // namespace bbs
