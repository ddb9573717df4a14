/*
 * Checks the drive map in stages: configuration text into mount lines and uncertain lines, mount
 * lines into mounted drives, and a file on disk into the drive that holds the board directory. The
 * parsing tests work on text alone through readAutoexec, while the fixture's tests build real
 * folders in a scratch directory, because a mount of a missing folder is refused. Results are
 * mostly flattened into one string, so that a single comparison catches a missing, extra or
 * misplaced drive. The last two tests depend on the host platform and use isAbsoluteHostPath("/")
 * to tell which kind of host they run on.
 */
#include "common/drives/drive_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::makeDirectories;
using testing::writeFile;

// Every command ends in "; " and a part that is unset adds nothing, so mount -u c, which has no
// path, reads "C -u; ". The file, line number and afterDriveChange are not shown; a test that
// cares about them must read the fields.
std::string describe(const std::vector<MountCommand>& commands) {
  std::string text;
  for (const MountCommand& command : commands) {
    text += std::string(1, command.letter) + (command.unmount ? " -u" : "") +
            (command.image ? " image" : "") +
            (command.readOnly ? " read-only" : "") +
            (command.path.empty() ? "" : " [" + command.path + "]") + "; ";
  }
  return text;
}

// The mount lines of `configuration`'s [autoexec].
std::vector<MountCommand> mountsOf(std::string_view configuration) {
  // Uncertain lines and the exit and drive-change flags are dropped here, so a test of those has
  // to call readAutoexec itself.
  Autoexec autoexec;
  readAutoexec(configuration, "dosbox.conf", &autoexec);
  return autoexec.mounts;
}

TEST(DriveMapTest, ReadsTheMountLinesOfAutoexecOnly) {
  struct Case {
    const char* why;
    std::string configuration;
    std::string expected;
  };
  // Lines that add no mount show up only by their absence from the expected text. In the header
  // case [bbs], the unclosed [sdl and "[ dos ]" leave autoexec open, so D, E and F are kept; [sdl]
  // then closes it and "[ autoexec ]" does not reopen it, so G is lost. In the tab case
  // "-t\tcdrom" is one word, so E is mounted without being read-only. After "exit." even a second
  // [autoexec] header brings nothing back.
  const Case cases[] = {
      {"plain lines",
       "[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dos\nc:\ncd TG\n",
       "C [~/dos]; "},
      {"mixed case, CR LF, spaces before and after",
       "[AutoExec]\r\n  MOUNT C /srv/bbs  \r\nMount d: /srv/files\r\n",
       "C [/srv/bbs]; D [/srv/files]; "},
      {"comments are no mounts",
       "[autoexec]\n# mount c /old\n%mount c /older\nrem mount c /oldest\n"
       "REM\n:: mount c /gone\n@mount c /new\n",
       "C [/new]; "},
      {"quoted paths with spaces",
       "[autoexec]\nmount c \"/home/bbs/My Board\"\nmount d \"C:\\Dos "
       "Games\"\n",
       "C [/home/bbs/My Board]; D [C:\\Dos Games]; "},
      {"options, read-only types and images",
       "[autoexec]\nmount d /media/cdrom -t cdrom -label BBSCD\n"
       "mount a /srv/floppy -t floppy\nmount e /srv/x -ro\n"
       "mount f -freesize 100 /srv/big\nimgmount g /srv/games.iso -t iso\n"
       "mount c /srv/over -t overlay\n",
       "D read-only [/media/cdrom]; A read-only [/srv/floppy]; "
       "E read-only [/srv/x]; F [/srv/big]; G image [/srv/games.iso]; "},
      {"unmounting, listing, and what is not a letter",
       "[autoexec]\nmount -u c\nmount\nmount c\nmount cd /x\nmount 1 /x\n",
       "C -u; "},
      {"other sections hold no mounts",
       "mount c /before\n[dos]\nmount c /dos\n[autoexec]\nmount c /here\n"
       "[serial]\nmount d /after\n",
       "C [/here]; "},
      {"only a header DOSBox knows opens a section",
       "[autoexec]\nmount c /a\n[bbs]\nmount d /b\n[sdl\nmount e /c\n"
       "[ dos ]\nmount f /d\n[sdl]\n[ autoexec ]\nmount g /e\n"
       "[AutoExec] the board\nmount h /f\n",
       "C [/a]; D [/b]; E [/c]; F [/d]; H [/f]; "},
      {"only spaces separate a mount's words",
       "[autoexec]\nmount\tc\t/a\nmount c\t/b\n\tmount d /c\t\n"
       "mount e /d -t\tcdrom\nmount f \"/e f\"g\nmount g /h\"i\n",
       "D [/c]; E [/d]; F [/e f]; G [/h\"i]; "},
      {"the mount program by its other names",
       "[autoexec]\nMOUNT.COM c /a\nz:\\mount.com d /b\nz:mount e /c\n"
       "@ mount f /d\nmountx g /e\n",
       "C [/a]; D [/b]; E [/c]; F [/d]; "},
      {"nothing after exit runs",
       "[autoexec]\nmount c /a\nexit.\nmount d /b\n[autoexec]\nmount e /c\n",
       "C [/a]; "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(mountsOf(c.configuration)), c.expected) << c.why;
  }
}

// The lines whose effect only running can tell, as "LINE what", and
// whether a change of drive came before each mount.
TEST(DriveMapTest, TellsTheLinesOnlyRunningCanTell) {
  struct Case {
    const char* line;
    const char* what;  // empty: a line that can be told
  };
  // Near misses stand beside the real commands: "ifx" is not if, echo and rem hide the words after
  // them, and a % at the start of a line makes a comment, while one further on, as in "echo 100%
  // ready", counts as a variable.
  const Case cases[] = {
      {"if exist c:\\x mount d /a", "if"},
      {"IF errorlevel 1 goto end", "if"},
      {"goto go", "goto"},
      {"goto=end", "goto"},
      {"goto:end", ""},  // to DOSBox no command at all
      {":go", "label"},
      {"call c:\\setup.bat", "call"},
      {"choice /c:yn Mount the CD", "choice"},
      {"set D=%CDROM%", "%variable%"},
      {"echo 100% ready", "%variable%"},
      {":: a comment", ""},
      {"rem if goto call %x%", ""},
      {"% a comment", ""},
      {"echo if goto", ""},
      {"ifx", ""},
      {"c:", ""},
  };
  for (const Case& c : cases) {
    Autoexec autoexec;
    readAutoexec(
        std::string("[autoexec]\nmount c /a\n") + c.line + "\nmount d /b\n",
        "x.conf", &autoexec);
    std::string found;
    for (const UncertainLine& line : autoexec.uncertain) {
      found += std::to_string(line.lineNumber) + " " + line.what + " after " +
               std::to_string(line.mountsBefore) + ";";
    }
    EXPECT_EQ(found, *c.what == 0 ? std::string()
                                  : std::string("3 ") + c.what + " after 1;")
        << c.line;
    // Both mounts must survive whatever stands between them. This has to stop the test on failure,
    // since the next checks index the second mount.
    ASSERT_EQ(autoexec.mounts.size(), 2u) << c.line;
    EXPECT_EQ(autoexec.mounts[1].lineNumber, 4);
    EXPECT_EQ(autoexec.mounts[1].file, "x.conf");
    // Of the lines in the table only "c:" changes the current drive, so only there may the second
    // mount carry the flag.
    EXPECT_EQ(autoexec.mounts[1].afterDriveChange, std::string(c.line) == "c:")
        << c.line;
  }
}

// Lays out a scratch host for the mounting tests: home/dos/TG is the board directory and the
// current one, files is a folder outside the home folder, and games.iso is a disk image.
class MountedDrivesTest : public ::testing::Test {
 protected:
  MountedDrivesTest() {
    makeDirectories(root / "home/dos/TG");
    makeDirectories(root / "files");
    writeFile(root / "games.iso", "iso");
  }
  std::string drivesOf(const std::string& autoexec) {
    std::string text;
    // The home folder is root/home but DOSBox starts in root/home/dos, so "~" and a relative path
    // lead to different places and a mix-up of the two would show.
    for (const MountedDrive& drive :
         mountDrives(env, mountsOf("[autoexec]\n" + autoexec), root / "home",
                     root / "home/dos")) {
      // Cuts off the scratch directory, whose name the expected text cannot know. The min keeps
      // substr from throwing when a host path is shorter than the root.
      std::string folder = drive.hostPath.substr(
          std::min(root.path().size(), drive.hostPath.size()));
      std::replace(folder.begin(), folder.end(), '\\', '/');
      text += std::string(1, drive.letter) + "=" +
              (drive.image() ? "image" : folder) +
              (drive.readOnly ? " read-only" : "") + "; ";
    }
    return text;
  }
  // Must stay declared before env, whose initializer uses it; members are initialized in the order
  // they are declared.
  testing::ScratchDirectory root;
  testing::FakeEnv env{root / "home/dos/TG"};
};

TEST_F(MountedDrivesTest, TheFirstMountOfALetterStandsAsInDosbox) {
  const std::string r = root.path();
  // The output is in letter order, not mount order. In the relative path case "files" would be
  // root/home/dos/files, which does not exist, so D is missing although root/files does exist; TG
  // is found under home/dos and becomes E.
  const std::pair<std::string, std::string> cases[] = {
      {"mount c " + r + "/home/dos\nmount c " + r + "/files\n",
       "C=/home/dos; "},
      // A folder that does not exist is refused and leaves the letter free.
      {"mount c " + r + "/nowhere\nmount c " + r + "/home/dos\n",
       "C=/home/dos; "},
      {"mount c " + r + "/home/dos\nmount -u c\nmount c " + r + "/files\n",
       "C=/files; "},
      // ~ is the home folder; a relative path counts from the folder
      // DOSBox starts in.
      {"mount c ~/dos\nmount d files\nmount e TG\n",
       "C=/home/dos; E=/home/dos/TG; "},
      {"mount d " + r + "/files -t cdrom\nimgmount e " + r +
           "/games.iso -t iso\nimgmount f " + r + "/none.iso\nmount c ~/dos\n",
       "C=/home/dos; D=/files read-only; E=image; "},
  };
  for (const auto& [autoexec, expected] : cases) {
    EXPECT_EQ(drivesOf(autoexec), expected) << autoexec;
  }
}

TEST_F(MountedDrivesTest, AMapIsUsedOnlyWhenADriveHoldsTheBoard) {
  const std::string configuration = root / "dosbox.conf";
  // The start folder is empty, so a relative mount could not be placed; the configurations below
  // use absolute paths throughout.
  const MapFiles map{{configuration}, ""};
  DriveRoot drives;
  std::string note;
  // Nothing has been written at this path yet, so this check must come before the first writeFile.
  EXPECT_EQ(readDriveMap(env, map, 'C', 0, &drives, &note),
            MapReading::kUnreadable);
  writeFile(configuration, "[autoexec]\nmount c " + root.path() + "/files\n");
  EXPECT_EQ(readDriveMap(env, map, 'C', 0, &drives, &note),
            MapReading::kNotHolding);
  // D (root/home) and C (root/home/dos) both hold home/dos/TG, and E does not. D is written first,
  // so that letter order and line order give different answers.
  writeFile(configuration,
            "[autoexec]\nmount d " + root.path() + "/home\nmount c " +
                root.path() + "/home/dos\nmount e " + root.path() + "/files\n");
  ASSERT_EQ(readDriveMap(env, map, 'C', 0, &drives, &note), MapReading::kUsed);
  EXPECT_EQ(drives.currentLetter, 'C');
  EXPECT_EQ(drives.boardFolders, std::vector<std::string>{"TG"});
  EXPECT_EQ(drives.mapFile, configuration);
  EXPECT_EQ(drives.hostNameLetters, HostNameLetters::kHostBytes);
  EXPECT_EQ(drives.drives.size(), 3u);
  // Two drives hold the board: the data directory's letter is its drive,
  // else the first.
  ASSERT_EQ(readDriveMap(env, map, 'E', 0, &drives, &note), MapReading::kUsed);
  // E is mounted but does not hold the board, so the choice falls to the first drive that does: C,
  // by letter, although D's mount line comes earlier.
  EXPECT_EQ(drives.currentLetter, 'C');
  ASSERT_EQ(readDriveMap(env, map, 'D', 0, &drives, &note), MapReading::kUsed);
  EXPECT_EQ(drives.currentLetter, 'D');
  // Seen from D the board lies one folder deeper. The same DriveRoot held only "TG" before, so
  // this also shows that a new reading replaces the old folders instead of adding to them.
  EXPECT_EQ(drives.boardFolders, (std::vector<std::string>{"dos", "TG"}));
}

TEST(HostNameLettersTest, OnlyStagingsAndDosboxXsOwnFilesConvertUtf8) {
  // Name and folder must both match, in any case: "DOSBox" serves as well as "dosbox", and a
  // version may follow the prefix.
  const std::pair<const char*, HostNameLetters> cases[] = {
      {"/home/bbs/.config/dosbox/dosbox-staging.conf",
       HostNameLetters::kCodePage437},
      {"/home/bbs/Library/Preferences/DOSBox/dosbox-staging-0.81.conf",
       HostNameLetters::kCodePage437},
      {"/home/bbs/.config/dosbox-x/dosbox-x-2024.07.01.conf",
       HostNameLetters::kCodePage437},
      {"C:\\Users\\bbs\\AppData\\Local\\DOSBox-X\\dosbox-x.conf",
       HostNameLetters::kCodePage437},
      {"/home/bbs/.dosbox/dosbox-0.74-3.conf", HostNameLetters::kHostBytes},
      {"/home/bbs/.config/dosbox/dosbox.conf", HostNameLetters::kHostBytes},
      // The name alone, or the folder alone, is not the emulator's own.
      {"/srv/bbs/dosbox-staging.conf", HostNameLetters::kHostBytes},
      {"/home/bbs/.config/dosbox-x/board.conf", HostNameLetters::kHostBytes},
      {"/home/bbs/dos/dosbox.conf", HostNameLetters::kHostBytes},
  };
  for (const auto& [file, letters] : cases) {
    // Backslash paths are tried on Windows only, since a POSIX host does not split folders at a
    // backslash. The slash paths are checked on both kinds of host.
    if (std::string(file).find('\\') != std::string::npos &&
        isAbsoluteHostPath("/")) {
      continue;  // a Windows path
    }
    EXPECT_EQ(hostNameLettersOf(file), letters) << file;
  }
}

TEST_F(MountedDrivesTest, TheUsualFilesAreTheEmulatorsOwn) {
  // Both variables are set and the files of both platforms are created on every host, so a search
  // that strayed into the other platform's folders would add entries to the result.
  env.environment["HOME"] = root / "home";
  env.environment["LOCALAPPDATA"] = root / "local";
  for (const char* file :
       {"home/.dosbox/dosbox-0.74.conf", "home/.dosbox/dosbox-0.74-3.conf",
        "home/.config/dosbox/dosbox-staging.conf",
        "home/.config/dosbox-x/dosbox-x-2024.07.01.conf",
        "local/DOSBox/dosbox-0.74-3.conf", "local/DOSBox/dosbox-staging.conf",
        "local/DOSBox-X/dosbox-x.conf"}) {
    const std::string path = root / file;
    makeDirectories(path.substr(0, path.rfind('/')));
    writeFile(path, "[autoexec]\n");
  }
  std::vector<std::string> found;
  for (const std::string& file : usualConfigurationFiles(env)) {
    // This cut relies on every file found lying under the scratch root, where both variables
    // point.
    std::string shown = file.substr(root.path().size());
    std::replace(shown.begin(), shown.end(), '\\', '/');
    found.push_back(shown);
  }
  // dosbox-0.74-3.conf has to come before dosbox-0.74.conf. Comparing the whole names byte by
  // byte, highest first, would reverse them, because '.' (46) sorts above '-' (45).
  const std::vector<std::string> expected =
      isAbsoluteHostPath("/")
          ? std::vector<std::string>{"/home/.dosbox/dosbox-0.74-3.conf",
                                     "/home/.dosbox/dosbox-0.74.conf",
                                     "/home/.config/dosbox/dosbox-staging.conf",
                                     "/home/.config/dosbox-x/"
                                     "dosbox-x-2024.07.01.conf"}
          : std::vector<std::string>{"/local/DOSBox/dosbox-staging.conf",
                                     "/local/DOSBox/dosbox-0.74-3.conf",
                                     "/local/DOSBox-X/dosbox-x.conf"};
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace bbs
