// DOSBox itself as the judge of DOS names and of drive maps: DOSBox lists a
// folder of long and non-ASCII host names and opens a marker file in each
// folder through the name it listed, and the programs' path layer must find
// the very folder DOSBox opened for every name; DOSBox runs a board's
// configuration and copies the user file it opens to a probe drive, and the
// purge must change that very file or stop with nothing changed. Runs
// Debian's dosbox headless; skipped with the reason where it cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/drives/dos_path.h"
#include "common/drives/dosbox_names.h"
#include "common/host/env.h"
#include "common/testing/dosbox_session.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::makeDirectories;
using bbs::testing::readFile;
using bbs::testing::runDosbox;
using bbs::testing::writeFile;

// `text` with every "@" as `root`.
std::string placed(std::string text, const std::string& root) {
  for (size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + root.size())) {
    text.replace(at, 1, root);
  }
  return text;
}

// The names DOSBox's DIR lists as folders: "MARKED~1     <DIR>  ...".
std::vector<std::string> listedFolders(const std::string& listing) {
  std::vector<std::string> names;
  for (std::string line : bbs::testing::lines(listing)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 14 || line.find("<DIR>") == std::string::npos) continue;
    std::string name = line.substr(0, 8);
    std::string extension = line.substr(9, 3);
    name.erase(name.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    if (name == "." || name == "..") continue;
    names.push_back(extension.empty() ? name : name + "." + extension);
  }
  return names;
}

class DosboxJudge : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = bbs::testing::whyDosboxCannotRun(root.path());
    if (!why.empty()) GTEST_SKIP() << why;
    makeDirectories(root / "c");
    makeDirectories(root / "out");
  }

  // Lets DOSBox list the folders of C: and open each one's marker through
  // the name it listed; expects the names DOSBox lists to be the very names
  // the programs give the folders, the path layer to find each marker in
  // the folder DOSBox opened, and all but `notOpened` folders to be opened,
  // the path layer finding none of those. (DOSBox 0.74 lists a name outside
  // ASCII byte by byte, but opens none through such a name.)
  void judge(const std::vector<std::string>& folders, size_t notOpened = 0) {
    for (const std::string& folder : folders) {
      makeDirectories(root / "c/" + folder);
      writeFile(root / "c/" + folder + "/M.TXT", folder);
    }
    const std::string mounts = "[autoexec]\nmount c \"" + (root / "c") +
                               "\"\nmount d \"" + (root / "out") + "\"\n";
    writeFile(root / "list.conf", mounts + "c:\ndir > d:\\LIST.TXT\nexit\n");
    ASSERT_TRUE(runDosbox({{root / "list.conf"}, root / "list.log"}))
        << readFile(root / "list.log");
    const std::vector<std::string> listed =
        listedFolders(readFile(root / "out/LIST.TXT"));
    ASSERT_EQ(listed.size(), folders.size()) << readFile(root / "out/LIST.TXT");
    bbs::testing::FakeEnv env(root / "c");
    std::vector<std::string> ours =
        bbs::DosboxFolderNames(env.listDirectory(root / "c"),
                               bbs::HostNameLetters::kHostBytes)
            .dosNames();
    std::vector<std::string> theirs = listed;
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);

    std::string commands = mounts + "c:\n";
    for (size_t i = 0; i < listed.size(); ++i) {
      commands +=
          "type " + listed[i] + "\\M.TXT > d:\\" + std::to_string(i) + ".TXT\n";
    }
    writeFile(root / "open.conf", commands + "exit\n");
    ASSERT_TRUE(runDosbox({{root / "open.conf"}, root / "open.log"}))
        << readFile(root / "open.log");

    bbs::DriveRoot drives;
    drives.drives = {{'C', root / "c", false}};
    drives.currentLetter = 'C';
    drives.hostNameLetters = bbs::HostNameLetters::kHostBytes;
    size_t opened = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
      const std::string byDosbox =
          readFile(root / "out/" + std::to_string(i) + ".TXT");
      std::string hostPath;
      const bbs::Outcome found =
          bbs::resolveDosPath(env, drives, "C:\\" + listed[i] + "\\M.TXT",
                              bbs::PathUse::kOpen, &hostPath);
      if (byDosbox.starts_with("File ")) {  // "File ... not found."
        EXPECT_FALSE(found.ok()) << listed[i] << " is " << hostPath;
        continue;
      }
      ASSERT_TRUE(found.ok()) << listed[i];
      EXPECT_EQ(readFile(hostPath), byDosbox)
          << listed[i] << " is " << byDosbox << " to DOSBox";
      ++opened;
    }
    EXPECT_EQ(opened, folders.size() - notOpened);
  }

  bbs::testing::ScratchDirectory root;
};

TEST_F(DosboxJudge, MarketAreasAndMarkedFiles) {
  // In the order they are made, which is not the order the host lists
  // them; the judge goes by DOSBox's own listing.
  std::vector<std::string> folders;
  for (int area = 1; area <= 9; ++area) {
    folders.push_back("Market Area " + std::to_string(area));
  }
  folders.push_back("Marked Files");
  folders.push_back("Market Area 10");
  folders.push_back("Market Area 11");
  judge(folders);
}

TEST_F(DosboxJudge, LongNamesClashesAndLettersOutsideAscii) {
  // Telegard BBS and the folder named TELEGA~1 are both listed as TELEGA~1,
  // which opens the latter; the last seven DOSBox lists but cannot open.
  judge({"Telegard Zeta", "Telegard BBS", "TELEGA~1", "Mail Data",
         "LongNameFolder", "data", "DATA", "notes.textfile", "a b.txt",
         "archive.tar.gz.backup", "D\xc3\x9cTA", "D\xc3\x9cTENB\xc3\x84NKE",
         "R\x9aST", "D\xc3\xbcTA", "D\xc3\xa4tenb\xc3\xa4nk",
         "Caf\xc3\xa9 Files", "R\x81ST"},
        7);
}

// One board beside DOSBox's configuration, as DOSBox runs it.
struct MapCase {
  const char* why;
  // Files below the scratch folder, with "@" for its path.
  std::vector<std::pair<std::string, std::string>> files;
  // The board directory, with STATUS.DAT naming data directory
  // `dataDirectory`, and the folders that each hold a USER.LST of their own.
  std::string board;
  std::string dataDirectory;
  std::vector<std::string> dataFolders;
  // Where DOSBox is started, and the files it is given with -conf (none:
  // it reads what it finds there); the probe goes at the end of the last.
  std::string dosboxFolder;
  std::vector<std::string> configurations;
  // DOSBOX_CONF for the purge, with "@" for the scratch folder.
  std::string named;
  // Empty: the purge changes the user file DOSBox opened. Else it stops,
  // changing nothing, with a line holding this, and exit status 3, or 1
  // when the user file is not found (its drive not mounted, or a folder
  // DOSBox cannot open on the way).
  std::string stop;
  int status = 3;
};

TEST_F(DosboxJudge, ThePurgeChangesTheUserFileDosboxOpensOrStops) {
  const std::string plainC = "[autoexec]\nmount c @/c\n";
  const std::vector<std::string> d1d2 = {"d1", "d2"};
  // A board in c/TG mounted as C: by a file that DOSBox is given.
  const auto onPlainC = [&plainC](const char* why, std::string dataDirectory,
                                  std::vector<std::string> dataFolders,
                                  std::string stop = "", int status = 3) {
    return MapCase{why,
                   {{"conf/a.conf", plainC}},
                   "c/TG",
                   dataDirectory,
                   dataFolders,
                   "",
                   {"conf/a.conf"},
                   "@/conf/a.conf",
                   stop,
                   status};
  };
  const std::vector<std::string> realAndAliases = {
      "c/TELEGA~1", "c/Telegard BBS", "c/TELEGA~2", "c/Telegard Zeta"};
  const MapCase cases[] = {
      {"plain lines",
       {{"conf/a.conf", plainC + "mount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       ""},
      {"a tab separates no words: the first mount fails",
       {{"conf/a.conf", plainC + "mount\td\t@/d1\nmount d @/d2\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       ""},
      {"a tab inside a mount's words fails it too",
       {{"conf/a.conf", plainC + "mount d\t@/d1\nmount d @/d2\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       ""},
      {"an if before the data drive's mount",
       {{"conf/a.conf", plainC + "if exist c:\\tg\\status.dat mount d "
                                 "@/d2\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "a.conf line 3: what this if does is known only once DOSBox runs it; "
       "set DOSBOX_CONF to a file with plain mount lines; nothing was "
       "changed."},
      {"a goto over a mount",
       {{"conf/a.conf", plainC + "goto go\nmount d @/d1\n:go\nmount d @/d2\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "a.conf line 3: what this goto does"},
      {"a %variable% in a mount",
       {{"conf/a.conf", plainC + "set X=@/d2\nmount d %X%\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "a.conf line 4: what this %variable% does"},
      {"a call of a batch file that mounts",
       {{"c/MOUNTS.BAT", "mount d @/d2\r\n"},
        {"conf/a.conf", plainC + "call c:\\mounts.bat\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "a.conf line 3: what this call does"},
      {"a change of drive before a relative mount",
       {{"home/dos/dosbox.conf", "[autoexec]\nmount c .\nc:\nmount d files\n"}},
       "home/dos/TG",
       "D:\\",
       {"home/dos/files", "home/dos/TG/files"},
       "home/dos",
       {},
       "",
       "dosbox.conf line 4: what this relative mount after a change of drive "
       "does"},
      {"what follows the mounts may be anything",
       {{"conf/a.conf", plainC + "mount d @/d1\nif exist c:\\x goto end\n"
                                 ":end\necho %PATH%\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       ""},
      {"nothing after exit runs",
       {{"conf/a.conf", plainC + "exit\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "D: is not a drive",
       1},
      {"an unknown header keeps autoexec open",
       {{"conf/a.conf", plainC + "[bbs]\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       ""},
      {"[ autoexec ] is no autoexec",
       {{"conf/a.conf", plainC + "[sdl]\n[ autoexec ]\nmount d @/d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "D: is not a drive",
       1},
      {"a relative mount in a file DOSBox is given",
       {{"conf/a.conf", plainC + "mount d d1\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/a.conf"},
       "@/conf/a.conf",
       "a.conf line 3: the relative path d1"},
      {"-conf files joined: the first mount of a letter stands",
       {{"conf/one.conf", plainC + "mount d @/d1\n"},
        {"conf/two.conf", "[autoexec]\nmount d @/d2\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/one.conf", "conf/two.conf"},
       "@/conf/one.conf:@/conf/two.conf",
       ""},
      {"-conf files joined: an exit in the first ends the second too",
       {{"conf/one.conf", plainC + "exit\n"},
        {"conf/two.conf", "[autoexec]\nmount d @/d2\n"}},
       "c/TG",
       "D:\\",
       d1d2,
       "",
       {"conf/one.conf", "conf/two.conf"},
       "@/conf/one.conf:@/conf/two.conf",
       "D: is not a drive",
       1},
      {"dosbox.conf where DOSBox starts, relative paths from there",
       {{"home/dos/dosbox.conf", "[autoexec]\nmount c .\n"}},
       "home/dos/TG",
       "C:\\TG\\DATA\\",
       {"home/dos/TG/DATA", "home/TG/DATA"},
       "home/dos",
       {},
       "",
       ""},
      {"dosbox.conf and the user's own file disagree",
       {{"home/dos/dosbox.conf", "[autoexec]\nmount c @/home/dos\n"},
        {"home/.dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount c ~\n"}},
       "home/dos/TG",
       "C:\\TG\\DATA\\",
       {"home/dos/TG/DATA", "home/TG/DATA"},
       "home/dos",
       {},
       "",
       "set DOSBOX_CONF=@/home/dos/dosbox.conf or "
       "DOSBOX_CONF=@/home/.dosbox/dosbox-0.74-3.conf"},
      {"the disagreement settled as the stop line says",
       {{"home/dos/dosbox.conf", "[autoexec]\nmount c .\n"},
        {"home/.dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount c ~\n"}},
       "home/dos/TG",
       "C:\\TG\\DATA\\",
       {"home/dos/TG/DATA", "home/TG/DATA"},
       "home/dos",
       {},
       "@/home/dos/dosbox.conf",
       ""},
      // A real TELEGA~1 (and TELEGA~2) beside long names DOSBox also calls
      // so: DOSBox opens the one its search by halves meets first.
      onPlainC("a real TELEGA~1 beside a long name DOSBox calls so",
               "C:\\TELEGA~1\\", {"c/TELEGA~1", "c/Telegard BBS"}),
      onPlainC("real TELEGA~1 and ~2 beside long names: TELEGA~1",
               "C:\\TELEGA~1\\", realAndAliases),
      onPlainC("real TELEGA~1 and ~2 beside long names: TELEGA~2",
               "C:\\TELEGA~2\\", realAndAliases),
      // DOSBox 0.74 opens no folder through a name outside ASCII.
      onPlainC("DAT\xc3\xa9 stored as code page 437", "C:\\TG\\DAT\x82\\",
               {"c/TG/DAT\xc3\xa9"},
               " Could not find/open Telegard 2.5 USER.LST", 1),
      onPlainC("DAT\xc3\xa9 stored as the host's bytes",
               "C:\\TG\\DAT\xc3\xa9\\", {"c/TG/DAT\xc3\xa9"},
               " Could not find/open Telegard 2.5 USER.LST", 1),
  };
  bbs::testing::ScopedVariable home("HOME", root / "home");
  bbs::testing::ScopedVariable xdg("XDG_CONFIG_HOME", "");
  const bbs::Date today = bbs::Env::Default()->today();
  int caseNumber = 0;
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string scratch = root / ("case" + std::to_string(++caseNumber));
    makeDirectories(scratch + "/out");
    makeDirectories(scratch + "/c");
    makeDirectories(scratch + "/home/.dosbox");
    makeDirectories(scratch + "/" + c.board);
    writeFile(scratch + "/" + c.board + "/STATUS.DAT",
              bbs::testing::rawStatus(
                  {.dataDirectory = c.dataDirectory, .activeUserCount = 3}));
    for (const std::string& folder : c.dataFolders) {
      makeDirectories(scratch + "/" + folder);
      writeFile(scratch + "/" + folder + "/USER.LST",
                purge::testing::rawUserFile(
                    {{"STAYS", purge::testing::daysAgo(today, 1)},
                     {"GOES", "01/01/99"},
                     {folder, purge::testing::daysAgo(today, 2)}}));
      writeFile(scratch + "/" + folder + "/NAMES.LST", "");
    }
    for (const auto& [file, text] : c.files) {
      const std::string path = scratch + "/" + file;
      makeDirectories(path.substr(0, path.rfind('/')));
      writeFile(path, placed(text, scratch));
    }
    // DOSBox copies the user file it opens to Y:.
    const std::string probed =
        scratch + "/" +
        (c.configurations.empty() ? c.dosboxFolder + "/dosbox.conf"
                                  : c.configurations.back());
    writeFile(probed, readFile(probed) + "[autoexec]\nmount y \"" + scratch +
                          "/out\"\ncopy " + c.dataDirectory +
                          "USER.LST y:\\SEEN.LST\nexit\n");
    std::vector<std::string> configurations;
    for (const std::string& file : c.configurations) {
      configurations.push_back(scratch + "/" + file);
    }
    bbs::testing::ScopedVariable dosboxHome("HOME", scratch + "/home");
    ASSERT_TRUE(runDosbox({configurations, scratch + "/dosbox.log",
                           scratch + "/" + c.dosboxFolder}))
        << readFile(scratch + "/dosbox.log");
    const std::string seen = readFile(scratch + "/out/SEEN.LST");

    const bbs::testing::Snapshot before = bbs::testing::snapshot(scratch);
    bbs::testing::ScopedVariable named("DOSBOX_CONF", placed(c.named, scratch));
    const bbs::testing::ProgramRun run = bbs::testing::runProgram(
        VACATER_PATH, {"160"}, scratch + "/" + c.board);
    const bbs::testing::Snapshot after = bbs::testing::snapshot(scratch);
    if (!c.stop.empty()) {
      EXPECT_EQ(run.exitStatus, c.status) << run.output;
      EXPECT_NE(run.output.find(placed(c.stop, scratch)), std::string::npos)
          << run.output;
      EXPECT_TRUE(after == before) << "a file changed";
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_FALSE(seen.empty()) << "DOSBox opened no user file";
    std::vector<std::string> changed;
    for (const auto& [file, bytes] : before) {
      if (after.at(file) != bytes) changed.push_back(file);
    }
    std::vector<std::string> expected;
    for (const std::string& folder : c.dataFolders) {
      if (before.at(folder + "/USER.LST") == seen) {
        expected = {folder + "/NAMES.LST", folder + "/USER.LST"};
      }
    }
    ASSERT_FALSE(expected.empty()) << "DOSBox opened another file";
    expected.push_back(c.board + "/STATUS.DAT");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected) << run.output;
  }
}

}  // namespace
