// DOSBox itself as the judge of DOS names: DOSBox lists a folder of long
// and non-ASCII host names and opens a marker file in each folder through
// the name it listed; the programs' path layer must find the very folder
// DOSBox opened for every name. Runs Debian's dosbox headless; skipped with
// the reason where it cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/drives/dos_path.h"
#include "common/drives/dosbox_names.h"
#include "common/testing/scratch_board.h"

namespace {

using bbs::testing::makeDirectories;
using bbs::testing::readFile;
using bbs::testing::writeFile;

// Runs DOSBox on `configuration` with no screen and no sound; false when
// it did not end well within a minute.
bool runDosbox(const std::string& configuration, const std::string& log) {
  const std::string command =
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf '" +
      configuration + "' -noconsole >'" + log + "' 2>&1";
  return std::system(command.c_str()) == 0;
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
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "no dosbox here (Debian: apt-get install dosbox)";
    }
    makeDirectories(root / "c");
    makeDirectories(root / "out");
    writeFile(root / "probe.conf", "[autoexec]\nmount d \"" + (root / "out") +
                                       "\"\necho ok > d:\\PROBE.TXT\nexit\n");
    if (!runDosbox(root / "probe.conf", root / "probe.log") ||
        readFile(root / "out/PROBE.TXT").find("ok") == std::string::npos) {
      GTEST_SKIP() << "dosbox does not start here headless: "
                   << readFile(root / "probe.log");
    }
  }

  // Lets DOSBox list the folders of C: and open each one's marker through
  // the name it listed; expects the names DOSBox lists to be the very names
  // the programs give the folders, the path layer to find each marker in
  // the folder DOSBox opened, and all but `notOpened` folders to be opened.
  // (DOSBox 0.74 lists a name outside ASCII byte by byte, but opens none
  // through such a name.)
  void judge(const std::vector<std::string>& folders, size_t notOpened = 0) {
    for (const std::string& folder : folders) {
      makeDirectories(root / "c/" + folder);
      writeFile(root / "c/" + folder + "/M.TXT", folder);
    }
    const std::string mounts = "[autoexec]\nmount c \"" + (root / "c") +
                               "\"\nmount d \"" + (root / "out") + "\"\n";
    writeFile(root / "list.conf", mounts + "c:\ndir > d:\\LIST.TXT\nexit\n");
    ASSERT_TRUE(runDosbox(root / "list.conf", root / "list.log"))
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
    ASSERT_TRUE(runDosbox(root / "open.conf", root / "open.log"))
        << readFile(root / "open.log");

    bbs::DriveRoot drives;
    drives.drives = {{'C', root / "c", false}};
    drives.currentLetter = 'C';
    size_t opened = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
      const std::string byDosbox =
          readFile(root / "out/" + std::to_string(i) + ".TXT");
      if (byDosbox.starts_with("File ")) {  // "File ... not found."
        continue;
      }
      std::string hostPath;
      ASSERT_TRUE(bbs::resolveDosPath(env, drives,
                                      "C:\\" + listed[i] + "\\M.TXT",
                                      bbs::PathUse::kOpen, &hostPath)
                      .ok())
          << listed[i];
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

}  // namespace
