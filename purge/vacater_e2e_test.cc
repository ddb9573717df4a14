// Runs the built vacater in temporary boards laid out as under an emulator:
// the host folder C stands for drive C:, the board is C:\TG and STATUS.DAT
// names its data directory C:\TG\DATA\.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

using bbs::testing::directoryNames;
using bbs::testing::lines;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

class VacaterTest : public ::testing::Test {
 protected:
  VacaterTest() {
    bbs::testing::makeDirectories(root / "C/TG/DATA");
    writeFile(boardDirectory() + "/STATUS.DAT",
              bbs::testing::rawStatus(
                  {.dataDirectory = "C:\\TG\\DATA\\", .activeUserCount = 5}));
    writeFile(root / "C/TG/DATA/NAMES.LST", testing::rawNameEntry("SysOp", 0));
    const bbs::Date today = bbs::Env::Default()->today();
    writeFile(root / "C/TG/DATA/USER.LST",
              purge::testing::rawUserFile({
                  {"RECENT CALLER", testing::daysAgo(today, 10)},
                  {"GONE SINCE 1999", "12/28/99"},
                  {"EXEMPT OLDTIMER", "01/01/95", 0, true},
                  {"ANOTHER REGULAR", testing::daysAgo(today, 3)},
                  {"LAST SEEN 2019", "06/15/19"},
              }));
  }

  std::string boardDirectory() const { return root / "C/TG"; }

  bbs::testing::ProgramRun vacater(const std::vector<std::string>& arguments) {
    return runProgram(VACATER_PATH, arguments, boardDirectory());
  }

  bbs::testing::ScratchDirectory root;
};

TEST_F(VacaterTest, PurgesTheLongGoneThroughTheDosDataDirectory) {
  const std::string usersBefore = readFile(root / "C/TG/DATA/USER.LST");
  const auto run = vacater({"160"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<std::string> output = lines(run.output);
  ASSERT_GE(output.size(), 16u);
  EXPECT_EQ(output[2],
            std::string(17, ' ') + " Telegard Vacater v1.30 Standard");
  EXPECT_EQ(output[8], " Checking for users not on in 160 days..");
  EXPECT_EQ(output[10].rfind("  User #2 (GONE SINCE 1999) : ", 0), 0u);
  EXPECT_EQ(output[12].rfind("  User #5 (LAST SEEN 2019) : ", 0), 0u);
  EXPECT_EQ(output.back(), "    Total of 2 Users deleted...");
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  // Redirected, every line ends as the host's text files do.
  EXPECT_TRUE(run.outputAsSent.ends_with("    Total of 2 Users deleted..." +
                                         bbs::testing::hostLineEnd()));
  EXPECT_EQ(run.outputAsSent.find("\r\n") != std::string::npos,
            bbs::testing::hostLineEnd() == "\r\n");

  std::string expected = usersBefore;
  expected[2 * 893 + 366] = 1;
  expected[5 * 893 + 366] = 1;
  EXPECT_EQ(readFile(root / "C/TG/DATA/USER.LST"), expected);
  EXPECT_EQ(readFile(root / "C/TG/DATA/NAMES.LST"),
            testing::rawNameEntry("SysOp", 0) +
                testing::rawNameEntry("ANOTHER REGULAR", 4) +
                testing::rawNameEntry("EXEMPT OLDTIMER", 3) +
                testing::rawNameEntry("RECENT CALLER", 1));
  EXPECT_EQ(readFile(boardDirectory() + "/STATUS.DAT"),
            bbs::testing::rawStatus(
                {.dataDirectory = "C:\\TG\\DATA\\", .activeUserCount = 3}));
  EXPECT_EQ(directoryNames(root / "C/TG/DATA"),
            (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
}

TEST_F(VacaterTest, ExitStatusesForUsageMissingUsersAndShortStatus) {
  EXPECT_EQ(vacater({}).exitStatus, 2);
  EXPECT_EQ(vacater({"abc"}).exitStatus, 2);
  EXPECT_EQ(vacater({"65536"}).exitStatus, 2);

  std::filesystem::rename(root / "C/TG/DATA/USER.LST",
                          root / "C/TG/DATA/USERS.OLD");
  auto run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(lines(run.output).back(), "");
  EXPECT_NE(run.output.find(" Could not find/open Telegard 2.5 USER.LST - ???"),
            std::string::npos);

  writeFile(boardDirectory() + "/STATUS.DAT", std::string(5665, 'x'));
  run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 100);
  EXPECT_EQ(run.output, "Runtime error 100 at read STATUS.DAT.\n");

  std::filesystem::remove(boardDirectory() + "/STATUS.DAT");
  EXPECT_EQ(vacater({"160"}).exitStatus, 2);
}

// After -K nothing of a removed caller's texts is left in USER.LST, not
// even in the bytes past a text's new length that the board ignores; a
// plain purge keeps them all, so that the caller can be undeleted.
TEST_F(VacaterTest, KillLeavesNothingOfTheCallersTexts) {
  // User 2's texts, each as long as its field takes.
  const std::pair<size_t, std::string> texts[] = {
      {37, "REAL NAME OF THE CALLER GOES HERE.."},
      {74, "12 ELM STREET APT 4B"},
      {95, "NEW YORK CIT"},
      {108, "555-1234"},
      {139, "A NOTE ABOUT THIS CALLER HERE."},
      {170, "ANOTHER PERSONAL TEXT, LONG.."},
      {201, "19510704XY"},
      {212, "THE COMPUTER THE CALLER HAS.."},
      {243, "A FORTY CHARACTER TEXT OF THE CALLER...."},
      {284, "AND ANOTHER ONE OF FORTY CHARACTERS....."},
      {325, "THE LAST TEXT, THIRTY-NINE CHARACTERS.."},
  };
  std::string users = readFile(root / "C/TG/DATA/USER.LST");
  const size_t record = 2 * 893;
  for (const auto& [offset, text] : texts) {
    bbs::testing::putText(users, record + offset, text);
  }
  users[record + 778] = 'M';
  users[record + 779] = 'F';
  writeFile(root / "C/TG/DATA/USER.LST", users);

  auto run = vacater({"160"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::string after = readFile(root / "C/TG/DATA/USER.LST");
  for (const auto& [offset, text] : texts) {
    EXPECT_NE(after.find(text), std::string::npos) << text;
  }
  EXPECT_NE(after.find("GONE SINCE 1999"), std::string::npos);

  after[record + 366] = 0;  // undeleted by hand
  writeFile(root / "C/TG/DATA/USER.LST", after);
  run = vacater({"160", "-K"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  after = readFile(root / "C/TG/DATA/USER.LST");
  // As `strings USER.LST` would show them: not a piece of four characters
  // in the caller's record.
  const std::string killed = after.substr(record, 893);
  for (const auto& [offset, text] : texts) {
    for (size_t start = 0; start + 4 <= text.size(); ++start) {
      EXPECT_EQ(killed.find(text.substr(start, 4)), std::string::npos)
          << text.substr(start, 4);
    }
  }
  EXPECT_EQ(after.find("GONE SINCE 1999"), std::string::npos);
  // At the fields' offsets: " ", then zeros to each field's end.
  const std::pair<size_t, size_t> fields[] = {
      {0, 36},   {37, 36},  {74, 20},  {95, 12},  {108, 8},  {139, 30},
      {170, 30}, {201, 10}, {212, 30}, {243, 40}, {284, 40}, {325, 39}};
  for (const auto& [offset, capacity] : fields) {
    EXPECT_EQ(after.substr(record + offset, capacity + 1),
              std::string("\x01 ") + std::string(capacity - 1, '\0'))
        << "field at " << offset;
  }
  EXPECT_EQ(after.substr(record + 778, 2), std::string(2, '\0'));
  EXPECT_EQ(after[record + 366], 1);
}

// Every entry below a folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>
filesAndTimes(const std::string& root) {
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>
      files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    const std::string bytes =
        entry.is_regular_file() ? readFile(entry.path().string()) : "";
    files[entry.path().string()] = {bytes, entry.last_write_time()};
  }
  return files;
}

// Runs each kind of preview on the board under `root` from `directory` with
// `options`: each shows what a purge would do and changes nothing, no byte,
// no modification time, no new file.
// `stop` is the line that says where the purge would stop, if any.
void expectPreviewsChangeNothing(const bbs::testing::ScratchDirectory& root,
                                 const std::string& directory,
                                 const bbs::testing::RunOptions& options,
                                 const std::string& label,
                                 const std::string& stop = "") {
  const std::vector<std::string> userLines = {
      "  User #2 (GONE SINCE 1999) : ",
      std::string(48, ' ') + "...Would be deleted",
      "  User #5 (LAST SEEN 2019) : ",
      std::string(48, ' ') + "...Would be deleted",
  };
  // The only entry in NAMES.LST is SysOp's, so a run that removes nobody
  // finds the index stale.
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> tail;  // lines from the first user line on
  };
  const Case cases[] = {
      {{"160", "-P"},
       {userLines[0], userLines[1], userLines[2], userLines[3],
        "    Total of 2 Users would be deleted..."}},
      {{"160", "-p"},
       {userLines[0], userLines[1], userLines[2], userLines[3],
        "    Total of 2 Users would be deleted..."}},
      {{"30000", "--dry-run"},
       {"  NAMES.LST no longer matches USER.LST, so it would be rebuilt.",
        "    No users found to delete. All users active."}},
  };
  const auto before = filesAndTimes(root / "C");
  for (Case c : cases) {
    if (!stop.empty()) c.tail.push_back(stop);
    const auto run = runProgram(VACATER_PATH, c.arguments, directory, options);
    SCOPED_TRACE(c.arguments[1] + label);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> output = lines(run.output);
    ASSERT_GE(output.size(), 12u + c.tail.size()) << run.output;
    EXPECT_EQ(output[6],
              " Preview only: nothing is changed, no file is written.");
    EXPECT_EQ(output[8].rfind("Current System Date setting is ", 0), 0u);
    EXPECT_EQ(output[10],
              " Checking for users not on in " + c.arguments[0] + " days..");
    for (size_t i = 0; i < c.tail.size(); ++i) {
      const std::string& line = output[12 + i];
      EXPECT_EQ(line.substr(0, c.tail[i].size()), c.tail[i]);
    }
    EXPECT_EQ(output.size(), 12u + c.tail.size()) << run.output;
    EXPECT_TRUE(filesAndTimes(root / "C") == before) << "a file changed";
  }
}

// A preview shows what a purge would do and changes nothing.
TEST_F(VacaterTest, APreviewShowsWhoWouldGoAndChangesNothing) {
  expectPreviewsChangeNothing(root, boardDirectory(), {}, "");
  // Without USER.LST a preview ends as a purge does.
  std::filesystem::remove(root / "C/TG/DATA/USER.LST");
  const auto run = vacater({"160", "-P"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find(" Could not find/open Telegard 2.5 USER.LST - ???"),
            std::string::npos);
}

// A preview of a board the running account may not write changes nothing
// either, and needs no right to write.
TEST_F(VacaterTest, APreviewOfAReadOnlyBoardChangesNothing) {
  const std::optional<unsigned> user = bbs::testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no user whom file permissions bind";
  bbs::testing::RunOptions options;
  options.userId = *user;
  const std::string why = bbs::testing::whyCannotRun(VACATER_PATH, options);
  if (!why.empty()) GTEST_SKIP() << why;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root / "C")) {
    std::filesystem::permissions(entry.path(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  // It says where the purge would stop, and ends with 0 all the same.
  expectPreviewsChangeNothing(
      root, boardDirectory(), options, ", read-only",
      "The purge would stop: STATUS.DAT cannot be written (read-only).");
  // Writable again, so that the scratch board can go.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root / "C")) {
    std::filesystem::permissions(entry.path(),
                                 std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace
}  // namespace purge
