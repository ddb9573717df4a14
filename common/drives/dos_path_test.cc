#include "common/drives/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/host/host_path.h"
#include "common/host/testing/memory_env.h"
#include "common/testing/scratch_board.h"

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
    makeDirectories(root / "D/FILES");
    writeFile(root / "C/TG/DATA/USER.LST", "users");
    writeFile(root / "C/TG/STATUS.DAT", "status");
    writeFile(root / "D/FILES/LIST.TXT", "files");
    drives.drives = {{'C', root / "C", false}, {'D', root / "D", false}};
    drives.currentLetter = 'C';
    drives.boardFolders = {"TG"};
  }

  // The host path `dosPath` maps to with `driveRoot`, or "error N".
  std::string resolve(const std::string& dosPath, PathUse use,
                      const DriveRoot& driveRoot) {
    std::string hostPath;
    const Outcome outcome =
        resolveDosPath(env, driveRoot, dosPath, use, &hostPath);
    if (!outcome.ok()) return "error " + std::to_string(outcome.errorNumber());
    return below(hostPath);
  }
  std::string resolve(const std::string& dosPath, PathUse use) {
    return resolve(dosPath, use, drives);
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
  DriveRoot drives;
};

struct PathCase {
  std::string dosPath;
  PathUse use;
  const char* expected;
};

TEST_F(DosPathTest, EveryPathStaysOnItsDrive) {
  const PathCase cases[] = {
      {"C:\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"c:\\tg\\data\\user.lst", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      // A leading separator, either one, is the board's drive's root.
      {"\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"/TG/DATA/USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"C:/TG/DATA/USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      // Each letter on its own folder.
      {"D:\\FILES\\LIST.TXT", PathUse::kOpen, "/D/FILES/LIST.TXT"},
      {"D:\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
      {"E:\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
      {"DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"data/User.Lst", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"C:DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"STATUS.DAT", PathUse::kOpen, "/C/TG/STATUS.DAT"},
      {"status.dat", PathUse::kOpen, "/C/TG/STATUS.DAT"},
      {"..\\TG\\.\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      // ".." at a drive's root stays at the root.
      {"..\\..\\..\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"C:\\..\\..\\TG\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"D:\\..\\..\\C\\TG\\STATUS.DAT", PathUse::kOpen, "error 3"},
      {"..\\..\\..\\BULLET5.ANS", PathUse::kCreate, "/C/BULLET5.ANS"},
      // Directories exist but the file does not: 2 to open, fine to create.
      {"C:\\TG\\DATA\\NAMES.LST", PathUse::kOpen, "error 2"},
      {"C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate, "/C/TG/DATA/NAMES.LST"},
      {"C:\\TG\\DATA\\names.lst", PathUse::kCreate, "/C/TG/DATA/NAMES.LST"},
      {"USER.LST", PathUse::kOpen, "error 2"},
      {"C:\\TG\\GONE\\USER.LST", PathUse::kOpen, "error 3"},
      {"C:\\TG\\GONE\\NAMES.LST", PathUse::kCreate, "error 3"},
      {"GONE\\USER.LST", PathUse::kOpen, "error 3"},
      // A relative path starts at the board directory.
      {"TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
      // A file is not a directory.
      {"STATUS.DAT\\USER.LST", PathUse::kOpen, "error 3"},
      {"C:\\TG\\DATA\\", PathUse::kOpen, "error 3"},
      // DOS cuts names to 8.3 and refuses a second dot.
      {"C:\\TG\\DATA\\USER.LSTX", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"C:\\TG\\DATAFOLDER\\USER.LST", PathUse::kOpen, "error 3"},
      {"C:\\TG\\DATA\\USER.LST.BAK", PathUse::kOpen, "error 3"},
      // The host would stop reading at a NUL and open another file.
      {"DATA\\USER.LST\0BULLET5.ANS"s, PathUse::kOpen, "error 3"},
      {"STATUS.DAT\0X"s, PathUse::kCreate, "error 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.dosPath, c.use), c.expected)
        << c.dosPath << (c.use == PathUse::kOpen ? " (open)" : " (create)");
  }
}

TEST_F(DosPathTest, NoStoredTextNamesAHostPath) {
  // A host path is a DOS path on the board's drive like any other.
  makeDirectories(root / "C/etc");
  for (const std::string& text :
       {root.path() + "/C/TG/DATA/USER.LST", "\\\\server\\share\\USER.LST"s}) {
    EXPECT_EQ(resolve(text, PathUse::kOpen), "error 3") << text;
  }
  EXPECT_EQ(resolve("/etc/passwd", PathUse::kOpen), "error 2");
  EXPECT_EQ(resolve("/etc/BULLET5.ANS", PathUse::kCreate),
            "/C/etc/BULLET5.ANS");
}

TEST_F(DosPathTest, WithoutADriveOnlyRelativePathsLeadAnywhere) {
  const DriveRoot none;
  const PathCase cases[] = {
      {"DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"STATUS.DAT", PathUse::kOpen, "/C/TG/STATUS.DAT"},
      // The board directory is the top.
      {"..\\TG\\STATUS.DAT", PathUse::kOpen, "error 3"},
      {"..\\DATA\\USER.LST", PathUse::kOpen, "/C/TG/DATA/USER.LST"},
      {"C:\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
      {"\\TG\\DATA\\USER.LST", PathUse::kOpen, "error 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.dosPath, c.use, none), c.expected) << c.dosPath;
  }
}

TEST_F(DosPathTest, ImagesAreOutOfReachAndCdRomsTakeNoFile) {
  makeDirectories(root / "CD/BULL");
  writeFile(root / "CD/BULL/OLD.ANS", "old");
  drives.drives.push_back({'E', "", true});
  drives.drives.push_back({'F', root / "CD", true});
  const PathCase cases[] = {
      {"E:\\BULL\\BULLET5.ANS", PathUse::kCreate, "error 3"},
      {"E:\\USER.LST", PathUse::kOpen, "error 3"},
      {"F:\\BULL\\OLD.ANS", PathUse::kOpen, "/CD/BULL/OLD.ANS"},
      {"F:\\BULL\\OLD.ANS", PathUse::kCreate, "error 5"},
      {"F:\\BULL\\BULLET5.ANS", PathUse::kCreate, "error 5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.dosPath, c.use), c.expected) << c.dosPath;
  }
}

TEST_F(DosPathTest, CreateTakesTheNameOfAnEntryInAnotherCase) {
  writeFile(root / "C/TG/DATA/names.lst", "old");
  EXPECT_EQ(resolve("C:\\TG\\DATA\\NAMES.LST", PathUse::kCreate),
            "/C/TG/DATA/names.lst");
}

TEST_F(DosPathTest, OfTwoNamesDifferingInCaseTheFirstListedKeepsIt) {
  makeDirectories(root / "C/TG/data");
  const std::vector<std::string> names = env.listDirectory(root / "C/TG");
  if (std::count(names.begin(), names.end(), "data") == 0) {
    GTEST_SKIP() << "this host's file names are case-blind: DATA and data "
                    "are one directory";
  }
  writeFile(root / "C/TG/data/USER.LST", "other");
  // DOSBox names the one it reads first DATA and gives the other an alias.
  const bool upperFirst = std::find(names.begin(), names.end(), "DATA") <
                          std::find(names.begin(), names.end(), "data");
  const std::string first = upperFirst ? "DATA" : "data";
  const std::string second = upperFirst ? "data" : "DATA";
  for (const char* dosPath : {"data\\USER.LST", "DATA\\USER.LST"}) {
    EXPECT_EQ(resolve(dosPath, PathUse::kOpen), "/C/TG/" + first + "/USER.LST");
  }
  EXPECT_EQ(resolve("DATA~1\\USER.LST", PathUse::kOpen),
            "/C/TG/" + second + "/USER.LST");
}

TEST_F(DosPathTest, TrailingDotsAndSpacesAreIgnoredAsOnDos) {
  for (const char* dosPath :
       {"C:\\TG\\DATA.\\USER.LST", "C:\\TG \\DATA\\USER.LST ",
        "DATA. \\USER.LST."}) {
    EXPECT_EQ(resolve(dosPath, PathUse::kOpen), "/C/TG/DATA/USER.LST")
        << dosPath;
  }
}

TEST_F(DosPathTest, DirectoriesResolveOnTheirDrive) {
  std::string hostPath;
  ASSERT_TRUE(resolveDosDirectory(env, drives, "C:\\", &hostPath).ok());
  EXPECT_EQ(below(hostPath), "/C");
  ASSERT_TRUE(resolveDosDirectory(env, drives, "", &hostPath).ok());
  EXPECT_EQ(below(hostPath), "/C/TG");
  ASSERT_TRUE(resolveDosDirectory(env, drives, "d:\\files\\", &hostPath).ok());
  EXPECT_EQ(below(hostPath), "/D/FILES");
  EXPECT_EQ(resolveDosDirectory(env, drives, "G:\\", &hostPath).errorNumber(),
            kPathNotFound);
}

// DOS names of long host names, and CP437 letters, on a host whose folders
// list their entries in the order they were made.
TEST(DosAliasTest, AliasesAndCodePageLettersFindTheirHostEntries) {
  std::string drive = isAbsoluteHostPath("/") ? "/" : "C:\\";
  for (const char* folder : {"host", "dos", "C"}) {
    drive = joinHostPath(drive, folder);
  }
  testing::MemoryEnv env(joinHostPath(drive, "TG"));
  for (const char* folder :
       {"Telegard Zeta", "Telegard BBS", "TELEGA~1", "Mail Data",
        "LongNameFolder", "D\xc3\xbcTA", "D\xc3\xa4tenb\xc3\xa4nk", "Short",
        "Mail Dat\xc3\xa9"}) {
    env.makeDirectories(joinHostPath(drive, folder));
  }
  const std::string shortFolder = joinHostPath(drive, "Short");
  env.writeFile(joinHostPath(shortFolder, "notes.textfile"), "n");
  env.writeFile(joinHostPath(shortFolder, "other.txt"), "o");
  DriveRoot root;
  root.drives = {{'C', drive, false}};
  root.currentLetter = 'C';
  struct Case {
    const char* dosPath;
    const char* found;  // below the drive's folder, or "error N"
  };
  const Case cases[] = {
      // The long names of a stem are numbered in listing order; a name
      // that fits but was taken already gets the next number.
      {"C:\\TELEGA~1\\X", "/Telegard Zeta/X"},
      {"C:\\TELEGA~2\\X", "/Telegard BBS/X"},
      {"C:\\TELEGA~3\\X", "/TELEGA~1/X"},
      {"C:\\TELEGA~4\\X", "error 3"},
      // Spaces leave the stem; one candidate is the one.
      {"C:\\MAILDA~1\\X", "/Mail Data/X"},
      {"C:\\LONGNA~1\\X", "/LongNameFolder/X"},
      // The long name itself is no DOS name.
      {"C:\\LONGNAMEFOLDER\\X", "error 3"},
      // An extension longer than three letters, cut to three.
      {"C:\\SHORT\\NOTES~1.TEX", "/Short/notes.textfile"},
      {"C:\\SHORT\\NOTES~1.TXT", "/Short/NOTES~1.TXT"},
      // Names that fit 8.3 have no alias.
      {"C:\\SHORT\\OTHER~1.TXT", "/Short/OTHER~1.TXT"},
      {"C:\\SHORT\\OTHER.TXT", "/Short/other.txt"},
      // CP437 0x81 is u with diaeresis, as the host spells it in UTF-8.
      {"C:\\D\x81TA\\X", "/D\xc3\xbcTA/X"},
      // Letters counted after conversion: 9 DOS letters, so an alias.
      {"C:\\D\x84TENB~1\\X", "/D\xc3\xa4tenb\xc3\xa4nk/X"},
      // As DOSBox 0.74 shows the same names, byte by byte.
      {"C:\\D\xc3\xbcTA\\X", "/D\xc3\xbcTA/X"},
      {"C:\\D\xc3\xa4TEN~1\\X", "/D\xc3\xa4tenb\xc3\xa4nk/X"},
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

  // As the configuration's emulator reads letters outside ASCII: DOSBox
  // 0.74 hands a DOS name outside ASCII to the host as it is and opens
  // nothing by it, though an alias of ASCII letters reaches such a host
  // name; DOSBox Staging and DOSBox-X go by code page 437 letters only.
  struct ByReading {
    const char* dosPath;
    const char* asBytes;    // DOSBox 0.74
    const char* asLetters;  // DOSBox Staging, DOSBox-X
  };
  const ByReading readings[] = {
      {"C:\\D\x81TA\\X", "error 3", "/D\xc3\xbcTA/X"},
      {"C:\\D\x84TENB~1\\X", "error 3", "/D\xc3\xa4tenb\xc3\xa4nk/X"},
      {"C:\\D\xc3\xbcTA\\X", "error 3", "error 3"},
      {"C:\\D\xc3\xa4TEN~1\\X", "error 3", "error 3"},
      {"C:\\MAILDA~2\\X", "/Mail Dat\xc3\xa9/X", "/Mail Dat\xc3\xa9/X"},
      {"C:\\TELEGA~2\\X", "/Telegard BBS/X", "/Telegard BBS/X"},
      {"C:\\SHORT\\OTHER.TXT", "/Short/other.txt", "/Short/other.txt"},
  };
  for (const ByReading& c : readings) {
    for (const auto& [letters, expected] :
         {std::pair{HostNameLetters::kHostBytes, c.asBytes},
          std::pair{HostNameLetters::kCodePage437, c.asLetters}}) {
      root.hostNameLetters = letters;
      std::string hostPath;
      const Outcome outcome =
          resolveDosPath(env, root, c.dosPath, PathUse::kCreate, &hostPath);
      std::string found =
          outcome.ok() ? hostPath.substr(drive.size())
                       : "error " + std::to_string(outcome.errorNumber());
      std::replace(found.begin(), found.end(), '\\', '/');
      EXPECT_EQ(found, expected) << c.dosPath;
    }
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
