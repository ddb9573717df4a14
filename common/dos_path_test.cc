#include "common/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/host_path.h"
#include "common/testing/board_testing.h"
#include "common/testing/memory_env.h"

namespace bbs {
namespace {

using namespace std::string_literals;
using testing::makeDirectories;
using testing::writeFile;

// A host folder mounted as the emulator's C:, holding the board in C:\TG
// with its data in C:\TG\DATA; the programs run in the board directory.
class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    makeDirectories(root / "C/TG/DATA");
    writeFile(root / "C/TG/DATA/USER.LST", "users");
    writeFile(root / "C/TG/STATUS.DAT", "status");
  }

  // The host path `dosPath` maps to, or "error N".
  std::string resolve(const std::string& dosPath, PathUse use) {
    std::string hostPath;
    const Outcome outcome = resolveDosPath(env, dosPath, use, &hostPath);
    if (!outcome.ok()) return "error " + std::to_string(outcome.errorNumber());
    return below(hostPath);
  }
  // `hostPath` below the scratch root, with "/" between components on every
  // host.
  std::string below(const std::string& hostPath) const {
    std::string rest = hostPath.substr(root.path().size());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;
  }

  testing::ScratchDirectory root;
  testing::FakeEnv env{root / "C/TG"};
};

struct PathCase {
  std::string dosPath;
  PathUse use;
  const char* expected;
};

TEST_F(DosPathTest, MapsDosPathsOntoTheHost) {
  const PathCase cases[] = {
      {"C:\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"c:\\tg\\data\\user.lst", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"D:\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"data/User.Lst", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"STATUS.DAT", PathUse::kOpen, "/C/TG/STATUS.DAT"},
      {"status.dat", PathUse::kOpen, "/C/TG/STATUS.DAT"},
      {"..\\TG\\.\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      // Directories exist but the file does not: 2 to open, fine to create.
      {"C:\\TG\\DATA\\NAMES.LST", PathUse::kOpen, "error 2"},
      {"C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate, "/C/TG/DATA/NAMES.LST"},
      {"C:\\TG\\DATA\\names.lst", PathUse::kCreate, "/C/TG/DATA/NAMES.LST"},
      {"USER.LST", PathUse::kOpen, "error 2"},
      // No ancestor holds the directories.
      {"C:\\TG\\GONE\\USER.LST", PathUse::kOpen, "error 3"},
      {"C:\\TG\\GONE\\NAMES.LST", PathUse::kCreate, "error 3"},
      {"GONE\\USER.LST", PathUse::kOpen, "error 3"},
      // A relative path never climbs to an ancestor.
      {"TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
      // A file is not a directory.
      {"STATUS.DAT\\USER.LST", PathUse::kOpen, "error 3"},
      {"C:\\TG\\DATA\\", PathUse::kOpen, "error 3"},
      // The host would stop reading at a NUL and open another file.
      {"DATA\\USER.LST\0BULLET5.ANS"s, PathUse::kOpen, "error 3"},
      {"STATUS.DAT\0X"s, PathUse::kCreate, "error 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.dosPath, c.use), c.expected)
        << c.dosPath << (c.use == PathUse::kOpen ? " (open)" : " (create)");
  }
}

TEST_F(DosPathTest, HostAbsolutePathStandsWithCaseBlindMatching) {
  const std::string hostPath = root.path() + "/c/tg/data/user.lst";
  EXPECT_EQ(resolve(hostPath, PathUse::kOpen), "/C/TG/DATA/USER.LST");
  EXPECT_EQ(resolve(root.path() + "/nowhere/USER.LST", PathUse::kOpen),
            "error 3");
}

TEST_F(DosPathTest, CreateTakesTheNameOfAnEntryInAnotherCase) {
  writeFile(root / "C/TG/DATA/names.lst", "old");
  EXPECT_EQ(resolve("C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate),
            "/C/TG/DATA/names.lst");
}

TEST_F(DosPathTest, ExactMatchComesFirst) {
  makeDirectories(root / "C/TG/data");
  const std::vector<std::string> names = testing::directoryNames(root / "C/TG");
  if (std::count(names.begin(), names.end(), "data") == 0) {
    GTEST_SKIP() << "this host's file names are case-blind: DATA and data "
                    "are one directory";
  }
  writeFile(root / "C/TG/data/USER.LST", "other");
  EXPECT_EQ(resolve("data\\USER.LST", PathUse::kOpen), "/C/TG/data/USER.LST");
  EXPECT_EQ(resolve("DATA\\USER.LST", PathUse::kOpen), "/C/TG/DATA/USER.LST");
}

TEST_F(DosPathTest, NearestAncestorThatHoldsTheFileWins) {
  // C:\TG\DATA also exists right below the board directory, but without
  // USER.LST: the open goes on to the ancestor that holds the file.
  makeDirectories(root / "C/TG/TG/DATA");
  EXPECT_EQ(resolve("C:\\TG\\DATA\\USER.LST", PathUse::kOpen),
            "/C/TG/DATA/USER.LST");
  // A create takes the nearest ancestor with the directories.
  EXPECT_EQ(resolve("C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate),
            "/C/TG/TG/DATA/NAMES.LST");
  writeFile(root / "C/TG/TG/DATA/USER.LST", "nearer");
  EXPECT_EQ(resolve("C:\\TG\\DATA\\USER.LST", PathUse::kOpen),
            "/C/TG/TG/DATA/USER.LST");
}

TEST_F(DosPathTest, TrailingDotsAndSpacesAreIgnoredAsOnDos) {
  for (const char* dosPath :
       {"C:\\TG\\DATA.\\USER.LST", "C:\\TG \\DATA\\USER.LST ",
        "DATA. \\USER.LST."}) {
    EXPECT_EQ(resolve(dosPath, PathUse::kOpen), "/C/TG/DATA/USER.LST")
        << dosPath;
  }
}

TEST_F(DosPathTest, DriveRootIsTheNearestFolderHoldingTheDataDirectory) {
  struct RootCase {
    const char* dataDirectory;
    const char* expected;  // below the scratch root, or "none"
    char letter;
  };
  const RootCase cases[] = {
      {"C:\\TG\\DATA\\", "/C", 'C'},
      {"c:\\tg\\data\\", "/C", 'C'},
      {"C:\\TG\\DATA", "/C", 'C'},
      {"\\TG\\DATA\\", "/C", 0},
      {"C:\\TG.\\DATA \\", "/C", 'C'},
      // Nothing to find the root by.
      {"", "none", 0},
      {"DATA\\", "none", 0},
      {"C:\\", "none", 0},
      {"C:\\NOWHERE\\", "none", 0},
  };
  for (const RootCase& c : cases) {
    const DriveRoot driveRoot = findDriveRoot(env, c.dataDirectory);
    const std::string found =
        driveRoot.found() ? below(driveRoot.hostPath) : "none";
    EXPECT_EQ(found, c.expected) << c.dataDirectory;
    if (driveRoot.found()) {
      EXPECT_EQ(driveRoot.letter, c.letter);
    }
  }
}

TEST_F(DosPathTest, PathsOnTheRootsDriveAreLookedUpThereOnly) {
  // A decoy: C:\TG\DATA also exists right below the board directory, empty,
  // so the root is the board directory and the real board above is never
  // reached.
  makeDirectories(root / "C/TG/TG/DATA");
  const DriveRoot driveRoot = findDriveRoot(env, "C:\\TG\\DATA\\");
  ASSERT_EQ(below(driveRoot.hostPath), "/C/TG");
  auto resolveUnder = [&](const std::string& dosPath, PathUse use) {
    std::string hostPath;
    const Outcome outcome =
        resolveDosPath(env, driveRoot, dosPath, use, &hostPath);
    if (!outcome.ok()) return "error " + std::to_string(outcome.errorNumber());
    return below(hostPath);
  };
  const PathCase cases[] = {
      {"C:\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 2"},
      {"\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 2"},
      {"C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate, "/C/TG/TG/DATA/NAMES.LST"},
      // The drive's own root folder.
      {"C:\\BULLET5.ANS", PathUse::kCreate, "/C/TG/BULLET5.ANS"},
      {"C:\\TG\\STATUS.DAT", PathUse::kOpen, "error 2"},
      // Another drive letter has no root of its own: looked up as before.
      {"D:\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      // Relative paths start at the board directory as always.
      {"DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveUnder(c.dosPath, c.use), c.expected)
        << c.dosPath << (c.use == PathUse::kOpen ? " (open)" : " (create)");
  }
}

TEST_F(DosPathTest, BulletinOnTheDrivesRootFolderIsTheOneReplaced) {
  writeFile(root / "C/BULLET5.ANS", "stale");
  std::string hostPath;
  ASSERT_TRUE(resolveDosPath(env, findDriveRoot(env, "C:\\TG\\DATA\\"),
                             "C:\\BULLET5.ANS", PathUse::kCreate, &hostPath)
                  .ok());
  EXPECT_EQ(below(hostPath), "/C/BULLET5.ANS");
  std::string directory;
  ASSERT_TRUE(resolveDosDirectory(env, findDriveRoot(env, "C:\\TG\\DATA\\"),
                                  "C:\\", &directory)
                  .ok());
  EXPECT_EQ(below(directory), "/C");
}

// DOS names of long host names, and CP437 letters, on a host whose folders
// list their entries in the order they were made.
TEST(DosNamesTest, AliasesAndCodePageLettersFindTheirHostEntries) {
  // A host path on every host: joined by the host's own rule.
  std::string drive = isHostAbsolutePath("/") ? "/" : "C:\\";
  for (const char* folder : {"host", "dos", "C"}) {
    drive = joinHostPath(drive, folder);
  }
  testing::MemoryEnv env(joinHostPath(drive, "TG"));
  for (const char* folder :
       {"Telegard Zeta", "Telegard BBS", "TELEGA~1", "Mail Data",
        "LongNameFolder", "D\xc3\xbcTA", "Short"}) {
    env.makeDirectories(joinHostPath(drive, folder));
  }
  const std::string shortFolder = joinHostPath(drive, "Short");
  env.writeFile(joinHostPath(shortFolder, "notes.textfile"), "n");
  env.writeFile(joinHostPath(shortFolder, "other.txt"), "o");
  const DriveRoot root{'C', drive};
  struct Case {
    const char* dosPath;
    const char* found;  // below the drive's folder, or "error N"
  };
  const Case cases[] = {
      // A literal BASE~N entry comes first; then the long names of that
      // stem in listing order: ~2 is the second of them.
      {"C:\\TELEGA~1\\X", "/TELEGA~1/X"},
      {"C:\\TELEGA~2\\X", "/Telegard BBS/X"},
      {"C:\\TELEGA~3\\X", "error 3"},
      // Spaces leave the stem; one candidate is the one.
      {"C:\\MAILDA~1\\X", "/Mail Data/X"},
      {"C:\\LONGNA~1\\X", "/LongNameFolder/X"},
      // An extension longer than three letters, cut to three.
      {"C:\\SHORT\\NOTES~1.TEX", "/Short/notes.textfile"},
      {"C:\\SHORT\\NOTES~1.TXT", "/Short/NOTES~1.TXT"},
      // Names that fit 8.3 have no alias.
      {"C:\\SHORT\\OTHER~1.TXT", "/Short/OTHER~1.TXT"},
      // CP437 0x81 is u with diaeresis, as the host spells it in UTF-8.
      {"C:\\D\x81TA\\X", "/D\xc3\xbcTA/X"},
      {"C:\\d\x81ta\\X", "/D\xc3\xbcTA/X"},
  };
  for (const Case& c : cases) {
    std::string hostPath;
    const Outcome outcome =
        resolveDosPath(env, root, c.dosPath, PathUse::kCreate, &hostPath);
    std::string found = outcome.ok()
                            ? hostPath.substr(drive.size())
                            : "error " + std::to_string(outcome.errorNumber());
    std::replace(found.begin(), found.end(), '\\', '/');
    EXPECT_EQ(found, c.found) << c.dosPath;
  }
}

TEST(FileNameOfTest, TakesTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\TG\\DATA\\USER.LST", "USER.LST"},
      {"C:NAMES.LST", "NAMES.LST"},
      {"/board/BULLET5.ANS", "BULLET5.ANS"},
      {"STATUS.DAT", "STATUS.DAT"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(fileNameOf(path), name);
}

}  // namespace
}  // namespace bbs
