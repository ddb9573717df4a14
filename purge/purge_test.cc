// Whole purge runs through the library on a faked host: fixed dates, plain
// or terminal output captured, and failing disks.
#include "purge/purge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "common/board/cp437.h"
#include "common/board/testing/board_bytes.h"
#include "common/drives/dos_path.h"
#include "common/host/env_wrapper.h"
#include "common/host/host_path.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"
#include "common/testing/scratch_board.h"
#include "purge/erasure_list.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

using bbs::testing::directoryNames;
using bbs::testing::lines;
using bbs::testing::readFile;
using bbs::testing::writeFile;
using purge::testing::RawUser;
using purge::testing::rawUserFile;

// The STATUS.DAT of the test board, whose data lie in DATA\.
std::string boardStatus(int activeUserCount) {
  return bbs::testing::rawStatus(
      {.dataDirectory = "DATA\\", .activeUserCount = activeUserCount});
}

// Bytes the board writes into STATUS.DAT while a purge runs: one far from
// the count and the two beside it.
constexpr std::pair<size_t, uint8_t> kBoardBytes[] = {
    {5000, 0xAB}, {5414, 0xEF}, {5417, 0xCD}};

const std::vector<std::string> kBannerLines = {
    "",
    "",
    std::string(17, ' ') + " Telegard Vacater v1.30 Standard",
    "",
    std::string(19, ' ') + "Inactive user purge and re-index",
    ""};

const std::vector<std::string> kUsageLines = {
    "",
    "      Vacater must be run from the same directory as",
    "     your Telegard v2.5 'STATUS.DAT' file is located in.",
    "",
    "      The program accepts one (1) Command Line Parameter:",
    "       The Number of days after which a user should be deleted.",
    "",
    "    For example:",
    "                             VACATER 160",
    "",
    "   Would \"Delete\" all users who haven't called in more than 160 days.",
    "  (They can always be undeleted manually again by hand unless cleared.)",
    "",
    "   <Optionally, if you add a space and a \"-K\" as the second parameter,",
    "     you can make use of the \"Kill\" function where the account is "
    "cleared,",
    "   this will also attempt to re-write your NAMES.LST and STATUS.DAT "
    "files>",
    "",
    "   Add \"-P\" to see who would be deleted, changing nothing."};

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Today is 3/7/93. The board keeps its data in DATA\.
class PurgeTest : public ::testing::Test {
 protected:
  PurgeTest() {
    bbs::testing::makeDirectories(board / "DATA");
    writeFile(board / "STATUS.DAT", boardStatus(6));
    writeFile(board / "DATA/NAMES.LST", oldNames);
    users = {
        {"CAROL", "01/01/92"},         // 431 days: purged
        {"ALICE", "03/01/93"},         // 6 days
        {"DAVE", "01/01/80", 1},       // already deleted
        {"BOB", "01/01/80", 0, true},  // exempt
        {"zed", "03/05/93"},           // lower case, active
        {"2LEGIT", "02/20/93"},        // 17 days
        {"MEL", "01/01/92", 2},        // a flag of 2 is not deleted
    };
    writeFile(board / "DATA/USER.LST", rawUserFile(users));
  }

  int run(const std::vector<std::string>& arguments) {
    return runPurge(arguments, env, terminal);
  }

  // Every board file holds what it held, and nothing is left beside them.
  void expectUnchanged(const std::string& usersBefore,
                       const std::string& statusBefore) {
    EXPECT_EQ(readFile(board / "DATA/USER.LST"), usersBefore);
    EXPECT_EQ(readFile(board / "STATUS.DAT"), statusBefore);
    EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);
    EXPECT_EQ(directoryNames(board / "DATA"),
              (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
    EXPECT_EQ(directoryNames(board.path()),
              (std::vector<std::string>{"DATA", "STATUS.DAT"}));
  }

  std::string userRecord(const std::string& file, int number) {
    return file.substr(static_cast<size_t>(number) * 893, 893);
  }

  bbs::testing::ScratchDirectory board;
  bbs::testing::FakeEnv env{board.path()};
  bbs::testing::MemoryTerminal terminal;
  std::vector<RawUser> users;
  const std::string oldNames =
      testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("OLD", 9);
};

std::vector<std::string> scanLines(int threshold) {
  return {
      "Current System Date setting is 3/7/93", "",
      " Checking for users not on in " + std::to_string(threshold) + " days..",
      ""};
}

const std::vector<std::string> kRebuildLines = {
    "", "  Reading Records....",
    "", "  Sorting Records....",
    "", "         ... New NAMES.LST Compiled."};

TEST_F(PurgeTest, DeleteModeMarksOnlyTheFlagAndRebuildsTheIndex) {
  const std::string before = readFile(board / "DATA/USER.LST");
  ASSERT_EQ(run({"160"}), 0);
  EXPECT_EQ(
      lines(terminal.output),
      (kBannerLines + scanLines(160) +
       std::vector<std::string>{"  User #1 (CAROL) : 431 Days since last on..",
                                std::string(57, ' ') + "...Deleted",
                                "  User #7 (MEL) : 431 Days since last on..",
                                std::string(57, ' ') + "...Deleted"} +
       kRebuildLines +
       std::vector<std::string>{"    Total of 2 Users deleted..."}));

  std::string expected = before;
  expected[1 * 893 + 366] = 1;
  expected[7 * 893 + 366] = 1;
  EXPECT_EQ(readFile(board / "DATA/USER.LST"), expected);

  EXPECT_EQ(
      readFile(board / "DATA/NAMES.LST"),
      testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("2LEGIT", 6) +
          testing::rawNameEntry("ALICE", 2) + testing::rawNameEntry("BOB", 4) +
          testing::rawNameEntry("zed", 5));
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(4));
  EXPECT_EQ(directoryNames(board.path()),
            (std::vector<std::string>{"DATA", "STATUS.DAT"}));
  // The new index is ready before USER.LST changes, and the deletions are
  // on the disk before the count or the index can reflect them; STATUS.DAT
  // is written in place, its count flushed before NAMES.LST is put in place.
  EXPECT_EQ(env.events, (std::vector<std::string>{
                            "replace NAMES.LST", "sync USER.LST",
                            "sync STATUS.DAT", "put in place NAMES.LST"}));
}

// However often a run looks names up in a folder, it reads the folder from
// the host once: a purge, a kill, a preview and a purge with nobody to go.
TEST_F(PurgeTest, EachFolderIsReadOnceInARun) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{
           {"160", "-P"}, {"160", "-K"}, {"160"}, {"1000"}}) {
    env.folderReadings.clear();
    ASSERT_EQ(run(arguments), 0) << terminal.output;
    int dataReadings = 0;
    for (const auto& [folder, readings] : env.folderReadings) {
      EXPECT_EQ(readings, 1) << folder << " with " << arguments[0];
      if (bbs::hostFileName(folder) == "DATA") dataReadings += readings;
    }
    EXPECT_EQ(dataReadings, 1);
  }
}

TEST_F(PurgeTest, KillModeBlanksThePersonalFields) {
  const std::string before = readFile(board / "DATA/USER.LST");
  for (const char* option : {"-K", "-k"}) {
    writeFile(board / "DATA/USER.LST", before);
    terminal.output.clear();
    ASSERT_EQ(run({"160", option}), 0);
    const std::vector<std::string> output = lines(terminal.output);
    ASSERT_GT(output.size(), 12u);
    EXPECT_EQ(output[10], "  User #1 (CAROL) : 431 Days since last on..");
    EXPECT_EQ(output[11], std::string(56, ' ') + "...Erased");

    const std::string after = readFile(board / "DATA/USER.LST");
    for (int number : {1, 7}) {
      EXPECT_EQ(userRecord(after, number),
                testing::purgedRecord(userRecord(before, number), true))
          << "user " << number;
    }
    for (int number : {0, 2, 3, 4, 5, 6}) {
      EXPECT_EQ(userRecord(after, number), userRecord(before, number));
    }
  }
}

// Old bytes beyond a text's end (a longer text once stood there) are
// erased too, wherever they lie: alone, in runs across eight-byte steps,
// at the field's last byte; and a field already blank stays as it is.
TEST_F(PurgeTest, KillModeErasesOldBytesBeyondEachText) {
  std::string file = readFile(board / "DATA/USER.LST");
  std::string carol = userRecord(file, 1);
  const size_t fields[][2] = {{37, 36},  {74, 20},  {95, 12},  {108, 8},
                              {139, 30}, {170, 30}, {201, 10}, {212, 30},
                              {243, 40}, {284, 40}, {325, 39}};
  for (size_t f = 0; f < std::size(fields); ++f) {
    const size_t offset = fields[f][0], capacity = fields[f][1];
    carol[offset] = 1;
    carol[offset + 1] = 'x';
    for (size_t i = 2; i <= capacity; ++i) {
      // A different scattering of leftovers in every field.
      const bool leftover = ((i * 7 + f * 3) % 11) < 4 || i == capacity;
      carol[offset + i] = leftover ? static_cast<char>('A' + i % 26) : '\0';
    }
  }
  // The last field is already blank, to the last byte.
  carol.replace(325, 40, "\x01 " + std::string(38, '\0'));
  file.replace(893, 893, carol);
  writeFile(board / "DATA/USER.LST", file);
  ASSERT_EQ(run({"160", "-K"}), 0);
  const std::string after = readFile(board / "DATA/USER.LST");
  EXPECT_EQ(userRecord(after, 1), testing::purgedRecord(carol, true));
  for (const auto& field : fields) {
    EXPECT_EQ(after.substr(893 + field[0], field[1] + 1),
              "\x01 " + std::string(field[1] - 1, '\0'))
        << "field at " << field[0];
  }
}

TEST_F(PurgeTest, AnyOtherOptionLeavesKillModeOff) {
  const std::string before = readFile(board / "DATA/USER.LST");
  for (const char* option : {"/K", "-kill", "K"}) {
    writeFile(board / "DATA/USER.LST", before);
    terminal.output.clear();
    ASSERT_EQ(run({"160", option, "extra"}), 0);
    EXPECT_EQ(lines(terminal.output)[11], std::string(57, ' ') + "...Deleted");
    EXPECT_EQ(userRecord(readFile(board / "DATA/USER.LST"), 1)[1], 'C');
  }
}

// The index as it stands after a purge at 1000 days: the five users whose
// flag is 0 (not DAVE, deleted long ago, nor MEL, whose flag of 2 keeps her
// out of the index), in an order of the board's own.
std::string consistentIndex() {
  return testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("zed", 5) +
         testing::rawNameEntry("CAROL", 1) + testing::rawNameEntry("ALICE", 2) +
         testing::rawNameEntry("BOB", 4) + testing::rawNameEntry("2LEGIT", 6);
}

TEST_F(PurgeTest, NobodyToRemoveWritesNothing) {
  writeFile(board / "DATA/NAMES.LST", consistentIndex());
  writeFile(board / "STATUS.DAT", boardStatus(5));
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  const std::string statusBefore = readFile(board / "STATUS.DAT");
  ASSERT_EQ(run({"1000"}), 0);
  EXPECT_EQ(lines(terminal.output),
            (kBannerLines + scanLines(1000) +
             std::vector<std::string>{
                 "    No users found to delete. All users active."}));
  EXPECT_EQ(readFile(board / "DATA/USER.LST"), usersBefore);
  EXPECT_EQ(readFile(board / "STATUS.DAT"), statusBefore);
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), consistentIndex());
  EXPECT_TRUE(env.events.empty());
}

// A run that removes nobody still rebuilds an index or a count that no
// longer describes USER.LST, as a killed run or a user undeleted by hand
// leaves them; USER.LST stays as it is and nothing is left beside. An index
// that still matches is not written at all.
TEST_F(PurgeTest, AStaleIndexOrCountIsRebuiltWhenNobodyIsRemoved) {
  using Found = testing::StaleIndexCase::Found;
  const std::string kStale =
      "  NAMES.LST no longer matches USER.LST, so it is rebuilt.";
  const std::string kCount =
      "  The active user count in STATUS.DAT is wrong, so it is rebuilt.";
  const std::string good = consistentIndex();
  const std::vector<testing::RawNameEntry> right = testing::nameIndexOf(users);
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  for (const testing::StaleIndexCase& c : testing::staleIndexCases(users)) {
    SCOPED_TRACE("an index that " + c.name);
    std::vector<testing::RawNameEntry> index = right;
    int count = static_cast<int>(right.size()) - 1;
    const bool written = c.spoil(index, count);
    writeFile(board / "STATUS.DAT", boardStatus(count));
    std::filesystem::remove(board / "DATA/NAMES.LST");
    if (written) {
      writeFile(board / "DATA/NAMES.LST", testing::rawNameIndex(index));
    }
    terminal.output.clear();
    env.events.clear();
    ASSERT_EQ(run({"1000"}), 0);
    if (c.found == Found::kNothing) {
      EXPECT_EQ(lines(terminal.output),
                (kBannerLines + scanLines(1000) +
                 std::vector<std::string>{
                     "    No users found to delete. All users active."}));
      EXPECT_EQ(readFile(board / "DATA/NAMES.LST"),
                testing::rawNameIndex(index));
      EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(count));
      EXPECT_EQ(readFile(board / "DATA/USER.LST"), usersBefore);
      EXPECT_TRUE(env.events.empty());
      continue;
    }
    EXPECT_EQ(lines(terminal.output),
              (kBannerLines + scanLines(1000) +
               std::vector<std::string>{
                   c.found == Found::kCountWrong ? kCount : kStale, "",
                   "  Reading Records....", "", "  Sorting Records....", "",
                   "         ... New NAMES.LST Compiled.",
                   "    No users found to delete. All users active."}));
    const std::string rebuilt = readFile(board / "DATA/NAMES.LST");
    EXPECT_EQ(rebuilt.size(), good.size());
    EXPECT_EQ(rebuilt, testing::rawNameIndex(right));
    EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(5));
    EXPECT_EQ(readFile(board / "DATA/USER.LST"), usersBefore);
    EXPECT_EQ(directoryNames(board / "DATA"),
              (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
    EXPECT_EQ(directoryNames(board.path()),
              (std::vector<std::string>{"DATA", "STATUS.DAT"}));
    // The repaired board stands: the next run leaves it alone.
    terminal.output.clear();
    ASSERT_EQ(run({"1000"}), 0);
    EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), rebuilt);
    EXPECT_EQ(lines(terminal.output).size(), kBannerLines.size() + 5);
  }
}

// A host on which NAMES.LST may not be read, as when its permissions keep
// the running account out.
class IndexUnreadable : public bbs::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  bbs::Outcome openForReading(const std::string& hostPath,
                              std::unique_ptr<bbs::HostFile>* file) override {
    if (bbs::fileNameOf(hostPath) == "NAMES.LST") {
      return bbs::Outcome::Stop(bbs::kAccessDenied, "");
    }
    return EnvWrapper::openForReading(hostPath, file);
  }
};

// A NAMES.LST that cannot be read is not known to match USER.LST, whatever
// the count says: a preview says it would be rebuilt, a run rebuilds it,
// and the next run, which reads the new one, leaves it alone.
TEST_F(PurgeTest, AnIndexThatCannotBeReadIsRebuiltNeverTakenToMatch) {
  writeFile(board / "STATUS.DAT", boardStatus(5));
  writeFile(board / "DATA/NAMES.LST", oldNames);
  IndexUnreadable unreadable(&env);
  ASSERT_EQ(runPurge({"1000", "-P"}, unreadable, terminal), 0);
  const std::vector<std::string> previewed = lines(terminal.output);
  ASSERT_GE(previewed.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(previewed.end() - 2, previewed.end()),
            (std::vector<std::string>{
                "  NAMES.LST could not be read, so it would be rebuilt.",
                "    No users found to delete. All users active."}));
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);

  terminal.output.clear();
  ASSERT_EQ(runPurge({"1000"}, unreadable, terminal), 0);
  EXPECT_EQ(lines(terminal.output),
            (kBannerLines + scanLines(1000) +
             std::vector<std::string>{
                 "  NAMES.LST could not be read, so it is rebuilt."} +
             kRebuildLines +
             std::vector<std::string>{
                 "    No users found to delete. All users active."}));
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"),
            testing::rawNameIndex(testing::nameIndexOf(users)));
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(5));

  terminal.output.clear();
  ASSERT_EQ(run({"1000"}), 0);
  EXPECT_EQ(lines(terminal.output),
            (kBannerLines + scanLines(1000) +
             std::vector<std::string>{
                 "    No users found to delete. All users active."}));
}

TEST_F(PurgeTest, ThresholdIsAtLeastAndMayBeNegative) {
  // 2LEGIT is 17 days gone: 17 qualifies, 18 does not.
  ASSERT_EQ(run({"17"}), 0);
  EXPECT_NE(terminal.output.find("User #6 (2LEGIT) : 17 Days"),
            std::string::npos);
  // zed called 2 days ago; -5 takes even callers from the near future.
  users[4].lastOn = "03/10/93";
  users[5].lastOn = "03/20/93";
  writeFile(board / "DATA/USER.LST", rawUserFile(users));
  terminal.output.clear();
  ASSERT_EQ(run({"-5"}), 0);
  EXPECT_NE(terminal.output.find("User #5 (zed) : -3 Days"), std::string::npos);
  EXPECT_EQ(terminal.output.find("2LEGIT"), std::string::npos);
}

TEST_F(PurgeTest, UsageScreenForUnusableArgumentsOrStatus) {
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  const std::string statusBefore = readFile(board / "STATUS.DAT");
  const std::vector<std::vector<std::string>> argumentLists = {
      {},        {"160x"},  {"abc"},    {""},
      {"65536"}, {"32768"}, {"-32769"}, {"$10000"}};
  for (const auto& arguments : argumentLists) {
    terminal.output.clear();
    EXPECT_EQ(run(arguments), 2);
    EXPECT_EQ(lines(terminal.output), kBannerLines + kUsageLines)
        << (arguments.empty() ? "no argument" : arguments[0]);
    // A bad command line is all the screen says: nothing for cron to mail.
    EXPECT_EQ(terminal.errorOutput, "");
  }
  EXPECT_EQ(readFile(board / "DATA/USER.LST"), usersBefore);
  EXPECT_EQ(readFile(board / "STATUS.DAT"), statusBefore);

  // The widest valid thresholds still run.
  terminal.output.clear();
  EXPECT_EQ(run({"32767"}), 0);
  EXPECT_EQ(run({"-32768"}), 0);

  // Without STATUS.DAT the screen is followed by the line that says so,
  // which reaches standard error too.
  std::filesystem::remove(board / "STATUS.DAT");
  terminal.output.clear();
  EXPECT_EQ(run({"160"}), 2);
  const std::string why =
      "STATUS.DAT not found in " + board.path() + "; nothing was changed.";
  EXPECT_EQ(lines(terminal.output),
            kBannerLines + kUsageLines + std::vector<std::string>{why});
  EXPECT_EQ(terminal.errorOutput, why + "\n");
}

TEST_F(PurgeTest, StatusFoundInLowerCase) {
  // Written afresh: renaming only the case is no change on a case-blind host.
  const std::string status = readFile(board / "STATUS.DAT");
  std::filesystem::remove(board / "STATUS.DAT");
  writeFile(board / "status.dat", status);
  ASSERT_EQ(run({"160"}), 0);
  EXPECT_EQ(readFile(board / "status.dat"), boardStatus(4));
  EXPECT_EQ(directoryNames(board.path()),
            (std::vector<std::string>{"DATA", "status.dat"}));
}

TEST_F(PurgeTest, MissingUserFileEndsWithStatusOne) {
  std::filesystem::remove(board / "DATA/USER.LST");
  EXPECT_EQ(run({"160"}), 1);
  EXPECT_EQ(lines(terminal.output),
            (kBannerLines +
             std::vector<std::string>{
                 "", " Could not find/open Telegard 2.5 USER.LST - ???", ""}));
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);
  // The reason also goes to standard error, once, unless that is where the
  // report goes (2>&1) and it would show twice.
  EXPECT_EQ(terminal.errorOutput,
            " Could not find/open Telegard 2.5 USER.LST - ???\n");
  terminal.output.clear();
  terminal.errorOutput.clear();
  terminal.errorSeparate = false;
  EXPECT_EQ(run({"160"}), 1);
  EXPECT_EQ(terminal.errorOutput, "");
  EXPECT_EQ(lines(terminal.output).size(), kBannerLines.size() + 3);
}

TEST_F(PurgeTest, VersionOnOneLineWithoutBanner) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--version", "-K"}}) {
    terminal.output.clear();
    EXPECT_EQ(run(arguments), 0);
    EXPECT_EQ(terminal.output, "vacater 1.30\n");
  }
  EXPECT_TRUE(env.events.empty());
}

TEST_F(PurgeTest, ShortStatusStopsBeforeTheBanner) {
  const std::string shortStatus = boardStatus(6).substr(0, 100);
  writeFile(board / "STATUS.DAT", shortStatus);
  EXPECT_EQ(run({"160"}), 100);
  EXPECT_EQ(lines(terminal.output),
            std::vector<std::string>{"Runtime error 100 at read STATUS.DAT."});
  EXPECT_EQ(readFile(board / "STATUS.DAT"), shortStatus);
}

TEST_F(PurgeTest, PartialLastRecordIsNeverTouched) {
  const std::string withTail =
      readFile(board / "DATA/USER.LST") + std::string(500, 'T');
  writeFile(board / "DATA/USER.LST", withTail);
  ASSERT_EQ(run({"160"}), 0);
  const std::string after = readFile(board / "DATA/USER.LST");
  ASSERT_EQ(after.size(), withTail.size());
  EXPECT_EQ(after.substr(8 * 893), std::string(500, 'T'));
}

TEST_F(PurgeTest, DamagedLengthBytesStayInsideTheirFields) {
  std::string file = readFile(board / "DATA/USER.LST");
  file[1 * 893 + 0] = static_cast<char>(250);    // name length > 36
  file[1 * 893 + 128] = static_cast<char>(200);  // date length > 8
  writeFile(board / "DATA/USER.LST", file);
  ASSERT_EQ(run({"160"}), 0);
  const std::string expectedName =
      bbs::cp437ToUtf8(file.substr(1 * 893 + 1, 36));
  EXPECT_NE(terminal.output.find("  User #1 (" + expectedName + ") : 431 Days"),
            std::string::npos);
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST").size(), 5u * 39);
}

// A disk too full for the new NAMES.LST, found when it is written or only
// when it is flushed, stops the purge before USER.LST changes: every old
// file stays as it was, and nothing is left beside.
TEST_F(PurgeTest, FullDiskDuringTheRebuildKeepsEveryOldFile) {
  const std::string statusBefore = readFile(board / "STATUS.DAT");
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  for (const bool atFlush : {false, true}) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"160"}, {"160", "-K"}}) {
      SCOPED_TRACE(std::string(atFlush ? "flush" : "write") + ", " +
                   arguments.back());
      writeFile(board / "DATA/USER.LST", usersBefore);
      terminal.output.clear();
      env.failReplacementsFrom(0, atFlush);
      EXPECT_EQ(run(arguments), 101);
      EXPECT_EQ(lines(terminal.output).back(),
                "Runtime error 101 at write NAMES.LST.");
      expectUnchanged(usersBefore, statusBefore);
      env.stopFailing();
    }
  }
}

// A board directory that takes no new file holds nothing the purge makes:
// STATUS.DAT's count is written in place, and NAMES.LST lies in DATA\.
TEST_F(PurgeTest, ABoardFolderTakingNoNewFileStopsNoPurge) {
  class NoNewFileInTheBoardFolder : public bbs::EnvWrapper {
   public:
    NoNewFileInTheBoardFolder(bbs::Env* target, std::string folder)
        : EnvWrapper(target), folder_(std::move(folder)) {}
    bool folderTakesNewFiles(const std::string& hostPath) override {
      return hostPath != folder_ && EnvWrapper::folderTakesNewFiles(hostPath);
    }
    bbs::Outcome createNewFile(const std::string& hostPath,
                               const std::string* like,
                               std::unique_ptr<bbs::HostFile>* file) override {
      if (bbs::hostParentDirectory(hostPath) == folder_) {
        return bbs::Outcome::Stop(bbs::kAccessDenied, "");
      }
      return EnvWrapper::createNewFile(hostPath, like, file);
    }

   private:
    std::string folder_;
  };
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"160", "-P"}, {"160"}}) {
    SCOPED_TRACE(arguments.back());
    terminal.output.clear();
    NoNewFileInTheBoardFolder host(&env, board.path());
    ASSERT_EQ(runPurge(arguments, host, terminal), 0) << terminal.output;
    EXPECT_EQ(terminal.output.find("would stop"), std::string::npos)
        << terminal.output;
  }
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(4));
}

// A disk that takes the new index files but not the erasure list a kill
// needs: the kill stops before any record changes, saying so, and every
// file keeps its old content.
TEST_F(PurgeTest, FullDiskWritingTheErasureListChangesNothing) {
  const std::string statusBefore = readFile(board / "STATUS.DAT");
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  for (const bool atFlush : {false, true}) {
    SCOPED_TRACE(atFlush ? "flush" : "write");
    terminal.output.clear();
    env.failReplacementsFrom(1, atFlush);
    EXPECT_EQ(run({"160", "-K"}), 101);
    env.stopFailing();
    const std::vector<std::string> said = lines(terminal.output);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
              (std::vector<std::string>{
                  "-K needs ERASING.LST in the data folder, and the disk is "
                  "full; nothing was changed.",
                  "Runtime error 101 at write ERASING.LST."}));
    expectUnchanged(usersBefore, statusBefore);
  }
}

// A STATUS.DAT whose count cannot be written or flushed once USER.LST is
// purged: the stop says what was changed, NAMES.LST keeps its old content,
// and the next run rebuilds both.
TEST_F(PurgeTest, ACountThatCannotBeWrittenIsSaidAndRebuiltNextRun) {
  class RefusingStatus : public bbs::EnvWrapper {
   public:
    RefusingStatus(bbs::Env* target, bool atFlush)
        : EnvWrapper(target), atFlush_(atFlush) {}
    bbs::Outcome openExisting(const std::string& hostPath,
                              std::unique_ptr<bbs::HostFile>* file) override {
      const bbs::Outcome outcome = EnvWrapper::openExisting(hostPath, file);
      if (outcome.ok() && bbs::hostFileName(hostPath) == "STATUS.DAT") {
        *file = std::make_unique<Refusing>(std::move(*file), atFlush_);
      }
      return outcome;
    }

   private:
    class Refusing : public bbs::HostFileWrapper {
     public:
      Refusing(std::unique_ptr<bbs::HostFile> file, bool atFlush)
          : HostFileWrapper(std::move(file)), atFlush_(atFlush) {}
      bbs::Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                           size_t length) override {
        if (!atFlush_) return bbs::Outcome::Stop(bbs::kWriteFailed, "");
        return HostFileWrapper::writeAt(offset, bytes, length);
      }
      bbs::Outcome sync() override {
        return bbs::Outcome::Stop(bbs::kWriteFailed, "");
      }
      // Stores go through writeAt() above.
      bbs::Outcome mapShared(
          std::unique_ptr<bbs::SharedFileMap>* map) override {
        return HostFile::mapShared(map);
      }

     private:
      bool atFlush_;
    };
    bool atFlush_;
  };
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  for (const bool atFlush : {false, true}) {
    SCOPED_TRACE(atFlush ? "flush" : "write");
    writeFile(board / "STATUS.DAT", boardStatus(6));
    writeFile(board / "DATA/NAMES.LST", oldNames);
    writeFile(board / "DATA/USER.LST", usersBefore);
    terminal.output.clear();
    RefusingStatus host(&env, atFlush);
    EXPECT_EQ(runPurge({"160"}, host, terminal), 101);
    const std::vector<std::string> said = lines(terminal.output);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
              (std::vector<std::string>{
                  "USER.LST has been purged; the active user count in "
                  "STATUS.DAT could not be written (a write failed); the "
                  "next run rebuilds it and NAMES.LST.",
                  "Runtime error 101 at write STATUS.DAT."}));
    EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);
    // A refused write stores nothing; a refused flush may have stored it.
    if (!atFlush) {
      EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(6));
    }
    EXPECT_NE(readFile(board / "DATA/USER.LST"), usersBefore);
    EXPECT_EQ(directoryNames(board / "DATA"),
              (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
    terminal.output.clear();
    ASSERT_EQ(run({"160"}), 0) << terminal.output;
    EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(4));
    EXPECT_EQ(
        readFile(board / "DATA/NAMES.LST"),
        testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("2LEGIT", 6) +
            testing::rawNameEntry("ALICE", 2) +
            testing::rawNameEntry("BOB", 4) + testing::rawNameEntry("zed", 5));
  }
}

// A new NAMES.LST that cannot be renamed into place once the count is
// written: the stop says both what was written and what the next run
// rebuilds, and the next run does.
TEST_F(PurgeTest, AnIndexNotPutInPlaceAfterTheCountIsSaidAndRebuilt) {
  class RefusingRename : public bbs::EnvWrapper {
   public:
    using EnvWrapper::EnvWrapper;
    bbs::Outcome renameFile(const std::string& from, const std::string& to,
                            bool replaceExisting, bool* refused) override {
      static_cast<void>(from);
      static_cast<void>(replaceExisting);
      *refused = false;
      return bbs::Outcome::Stop(bbs::kWriteFailed,
                                "write " + bbs::hostFileName(to));
    }
  };
  RefusingRename host(&env);
  EXPECT_EQ(runPurge({"160"}, host, terminal), 101);
  const std::vector<std::string> said = lines(terminal.output);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
            (std::vector<std::string>{
                "USER.LST has been purged; the active user count in "
                "STATUS.DAT has been written; NAMES.LST could not be "
                "replaced (the disk is full); the next run rebuilds it.",
                "Runtime error 101 at write NAMES.LST."}));
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(4));
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);
  terminal.output.clear();
  ASSERT_EQ(run({"160"}), 0) << terminal.output;
  EXPECT_NE(terminal.output.find(
                "  NAMES.LST no longer matches USER.LST, so it is rebuilt."),
            std::string::npos)
      << terminal.output;
  EXPECT_EQ(
      readFile(board / "DATA/NAMES.LST"),
      testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("2LEGIT", 6) +
          testing::rawNameEntry("ALICE", 2) + testing::rawNameEntry("BOB", 4) +
          testing::rawNameEntry("zed", 5));
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(4));
}

// The board writing STATUS.DAT while the purge runs, at each moment a
// purge can meet it: every byte it wrote stays its own, and only the two
// bytes of the count are the purge's.
TEST_F(PurgeTest, TheBoardsOwnStatusBytesSurviveThePurge) {
  enum class Moment { kLockTaken, kIndexMade, kErasureListRemoved };
  // At `moment`, the board writes its bytes into STATUS.DAT on the disk,
  // once, through a handle of its own.
  class BoardWritingStatus : public bbs::EnvWrapper {
   public:
    BoardWritingStatus(bbs::Env* target, std::string statusPath, Moment moment)
        : EnvWrapper(target),
          statusPath_(std::move(statusPath)),
          moment_(moment) {}
    bbs::Outcome tryLock(const std::string& hostPath, bbs::LockMode mode,
                         std::unique_ptr<bbs::BoardLock>* lock) override {
      const bbs::Outcome outcome = EnvWrapper::tryLock(hostPath, mode, lock);
      if (outcome.ok()) boardWrites(Moment::kLockTaken);
      return outcome;
    }
    bbs::Outcome createNewFile(const std::string& hostPath,
                               const std::string* like,
                               std::unique_ptr<bbs::HostFile>* file) override {
      boardWrites(Moment::kIndexMade);
      return EnvWrapper::createNewFile(hostPath, like, file);
    }
    bbs::Outcome removeFile(const std::string& hostPath) override {
      const bbs::Outcome outcome = EnvWrapper::removeFile(hostPath);
      if (bbs::hostFileName(hostPath) == "ERASING.LST") {
        boardWrites(Moment::kErasureListRemoved);
      }
      return outcome;
    }
    bool wrote = false;

   private:
    void boardWrites(Moment now) {
      if (now != moment_ || wrote) return;
      std::unique_ptr<bbs::HostFile> file;
      ASSERT_TRUE(bbs::Env::Default()->openExisting(statusPath_, &file).ok());
      for (const auto& [offset, value] : kBoardBytes) {
        ASSERT_TRUE(file->writeAt(offset, &value, 1).ok());
      }
      wrote = true;
    }
    std::string statusPath_;
    Moment moment_;
  };
  struct Case {
    std::string what;
    Moment moment;
    std::vector<std::string> arguments;
    int count;
  };
  const Case cases[] = {
      {"before the plan", Moment::kLockTaken, {"160"}, 4},
      {"as the new index is made", Moment::kIndexMade, {"160"}, 4},
      {"once USER.LST is on the disk, for a kill",
       Moment::kErasureListRemoved,
       {"160", "-K"},
       4},
      {"as a stale index is rebuilt, nobody removed",
       Moment::kIndexMade,
       {"1000"},
       5},
  };
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(board / "STATUS.DAT", boardStatus(6));
    writeFile(board / "DATA/NAMES.LST", oldNames);
    writeFile(board / "DATA/USER.LST", usersBefore);
    terminal.output.clear();
    BoardWritingStatus host(&env, board / "STATUS.DAT", c.moment);
    ASSERT_EQ(runPurge(c.arguments, host, terminal), 0) << terminal.output;
    ASSERT_TRUE(host.wrote);
    std::string expected = boardStatus(c.count);
    for (const auto& [offset, value] : kBoardBytes) {
      expected[offset] = static_cast<char>(value);
    }
    EXPECT_EQ(readFile(board / "STATUS.DAT"), expected);
  }
}

// A user the plan removes who calls while the run goes on (the board writes
// a new last-on date into the record once the plan is made) is kept: the
// record stays as the board wrote it, a line says so once, the user stays in
// the new index and the count, and the total counts only those removed; a
// kill keeps the user the same way.
TEST_F(PurgeTest, AUserWhoCallsWhileThePurgeRunsIsKept) {
  // As the new index is made, after the plan, CAROL (user 1) calls.
  class CarolCalls : public bbs::EnvWrapper {
   public:
    CarolCalls(bbs::Env* target, std::string userPath)
        : EnvWrapper(target), userPath_(std::move(userPath)) {}
    bbs::Outcome createNewFile(const std::string& hostPath,
                               const std::string* like,
                               std::unique_ptr<bbs::HostFile>* file) override {
      if (!called) {
        std::unique_ptr<bbs::HostFile> users;
        EXPECT_TRUE(bbs::Env::Default()->openExisting(userPath_, &users).ok());
        const std::string today = "03/07/93";
        EXPECT_TRUE(
            users
                ->writeAt(1 * 893 + 129,
                          reinterpret_cast<const uint8_t*>(today.data()),
                          today.size())
                .ok());
        called = true;
      }
      return EnvWrapper::createNewFile(hostPath, like, file);
    }
    bool called = false;

   private:
    std::string userPath_;
  };
  const std::string usersBefore = readFile(board / "DATA/USER.LST");
  std::string carolCalled = usersBefore;
  carolCalled.replace(1 * 893 + 129, 8, "03/07/93");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"160"}, {"160", "-K"}}) {
    SCOPED_TRACE(arguments.size());
    writeFile(board / "STATUS.DAT", boardStatus(6));
    writeFile(board / "DATA/NAMES.LST", oldNames);
    writeFile(board / "DATA/USER.LST", usersBefore);
    terminal.output.clear();
    CarolCalls host(&env, board / "DATA/USER.LST");
    ASSERT_EQ(runPurge(arguments, host, terminal), 0) << terminal.output;
    ASSERT_TRUE(host.called);
    const bool kill = arguments.size() == 2;
    const std::string verdict = kill ? std::string(56, ' ') + "...Erased"
                                     : std::string(57, ' ') + "...Deleted";
    EXPECT_EQ(lines(terminal.output),
              (kBannerLines + scanLines(160) +
               std::vector<std::string>{
                   "  User #1 (CAROL) : 431 Days since last on..", verdict,
                   "  User #7 (MEL) : 431 Days since last on..", verdict,
                   "  User #1 has called since; kept."} +
               kRebuildLines +
               std::vector<std::string>{"    Total of 1 Users deleted..."}));
    const std::string after = readFile(board / "DATA/USER.LST");
    EXPECT_EQ(userRecord(after, 1), userRecord(carolCalled, 1));
    EXPECT_EQ(after[7 * 893 + 366], 1);
    EXPECT_EQ(readFile(board / "DATA/NAMES.LST"),
              testing::rawNameEntry("SysOp", 0) +
                  testing::rawNameEntry("2LEGIT", 6) +
                  testing::rawNameEntry("ALICE", 2) +
                  testing::rawNameEntry("BOB", 4) +
                  testing::rawNameEntry("CAROL", 1) +
                  testing::rawNameEntry("zed", 5));
    EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(5));
  }
}

TEST_F(PurgeTest, IndexesEveryUserBeyondNineHundredNinetyNine) {
  std::vector<RawUser> many;
  for (int i = 1; i <= 1500; ++i) {
    // Names in descending order, so that the index must reorder them all.
    char name[16];
    std::snprintf(name, sizeof name, "USER %05d", 2000 - i);
    many.push_back({name, i % 3 == 0 ? "01/01/90" : "03/01/93"});
  }
  writeFile(board / "DATA/USER.LST", rawUserFile(many));
  ASSERT_EQ(run({"160"}), 0);
  const std::string names = readFile(board / "DATA/NAMES.LST");
  ASSERT_EQ(names.size(), 1001u * 39);
  std::string expected = testing::rawNameEntry("SysOp", 0);
  for (int i = 1500; i >= 1; --i) {
    if (i % 3 == 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "USER %05d", 2000 - i);
    expected += testing::rawNameEntry(name, i);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(1000));
}

TEST_F(PurgeTest, TooManyUsersIsRefusedBeforeAnythingIsWritten) {
  // 32768 users after record 0; zero bytes say nobody is deleted.
  writeFile(board / "DATA/USER.LST", "");
  std::filesystem::resize_file(board / "DATA/USER.LST", 32769ull * 893);
  const std::string statusBefore = readFile(board / "STATUS.DAT");
  EXPECT_EQ(run({"0"}), 1);
  EXPECT_EQ(lines(terminal.output),
            (kBannerLines +
             std::vector<std::string>{
                 "",
                 " USER.LST holds 32768 users, more than the 32767 a name "
                 "index can hold - nothing changed.",
                 ""}));
  EXPECT_TRUE(readFile(board / "DATA/USER.LST") ==
              std::string(32769ull * 893, '\0'));
  EXPECT_EQ(readFile(board / "STATUS.DAT"), statusBefore);
}

TEST_F(PurgeTest, TerminalGetsColoursAnimationAndNoRawBytesFromNames) {
  users[0].name = "\x1b[2J\x1b]0;owned\x07 CAROL";
  writeFile(board / "DATA/USER.LST", rawUserFile(users));
  terminal.interactive = true;
  ASSERT_EQ(run({"160"}), 0);
  // One clear screen (the banner's), the name's escapes shown as glyphs.
  EXPECT_EQ(terminal.output.find("\x1b[2J"), terminal.output.rfind("\x1b[2J"));
  EXPECT_EQ(terminal.output.find("\x1b]"), std::string::npos);
  EXPECT_NE(terminal.output.find("(\u2190[2J\u2190]0;owned\u2022 CAROL)"),
            std::string::npos);
  EXPECT_NE(terminal.output.find("\x1b[3;18H\x1b[0;95m Telegard"),
            std::string::npos);
  // Normal lines take the terminal's own foreground, never a fixed grey.
  EXPECT_NE(terminal.output.find("\x1b[0;39m\nCurrent System Date"),
            std::string::npos);
  EXPECT_EQ(terminal.output.find("\x1b[0;37m"), std::string::npos);
  EXPECT_NEAR(static_cast<double>(env.pausedMicroseconds), 500000, 1000);
  const std::string reset = "\x1b[0m";
  EXPECT_EQ(terminal.output.substr(terminal.output.size() - reset.size()),
            reset);
  // An interrupted run puts the colours back as well.
  EXPECT_EQ(terminal.interruptText, reset + "\n");
}

}  // namespace
}  // namespace purge

namespace purge {
namespace {

// Another run holding the board: a purge waits a minute for it and stops
// with nothing changed; a preview shares the board with another preview.
TEST(BusyBoardTest, ARunWaitsForAnotherThenStopsWithNothingChanged) {
  struct Case {
    bbs::LockMode held;
    std::vector<std::string> arguments;
    int exitStatus;
  };
  const Case cases[] = {
      {bbs::LockMode::kExclusive, {"160"}, bbs::kBoardBusy},
      {bbs::LockMode::kExclusive, {"160", "-P"}, bbs::kBoardBusy},
      {bbs::LockMode::kShared, {"160", "-K"}, bbs::kBoardBusy},
      {bbs::LockMode::kShared, {"160", "-P"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    bbs::testing::ScratchDirectory board;
    bbs::testing::makeDirectories(board / "DATA");
    writeFile(board / "STATUS.DAT", boardStatus(1));
    const std::string users = rawUserFile({{"CAROL", "01/01/92"}});
    writeFile(board / "DATA/USER.LST", users);
    bbs::testing::FakeEnv env{board.path()};
    bbs::testing::MemoryTerminal terminal;
    std::unique_ptr<bbs::BoardLock> other;
    ASSERT_TRUE(bbs::Env::Default()
                    ->tryLock(board / "DATA/USER.LST", c.held, &other)
                    .ok());
    EXPECT_EQ(runPurge(c.arguments, env, terminal), c.exitStatus);
    if (c.exitStatus == bbs::kBoardBusy) {
      EXPECT_EQ(lines(terminal.output).back(),
                "Another run is working on this board; nothing was changed.");
      // A failure line: cron mails it even when the report goes to a log.
      EXPECT_EQ(terminal.errorOutput,
                "Another run is working on this board; nothing was changed.\n");
      EXPECT_GE(env.pausedMicroseconds, 60'000'000);
    }
    EXPECT_EQ(readFile(board / "DATA/USER.LST"), users);
    EXPECT_EQ(readFile(board / "STATUS.DAT"), boardStatus(1));
  }
}

// A preview makes the checks the purge makes before its first change, by
// looking only, and says in one line where the purge would stop: with the
// purge's own status for what no purge can write (no regular file), and
// with 0 for a board the purge may not write now (read-only).
TEST(PreviewTest, APreviewSaysWhereThePurgeWouldStop) {
  const bbs::Date today{2026, 12, 22};
  const std::vector<RawUser> users = {{"ALICE", testing::daysAgo(today, 400)},
                                      {"BOB", testing::daysAgo(today, 3)}};
  const std::string userFile = rawUserFile(users);
  const std::string names = testing::rawNameIndex(testing::nameIndexOf(users));
  const std::string ownList = erasureListContent({erasureEntryFor(
      1, reinterpret_cast<const uint8_t*>(userFile.data()) + 893)});
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::function<void(bbs::testing::MemoryEnv&)> spoil;
    int exitStatus;
    std::string stop;  // the last line, when the purge would stop
  };
  const std::string wouldStop = "The purge would stop: ";
  const std::vector<Case> cases = {
      {"a board a purge may change", {"160", "-K", "-P"}, nullptr, 0, ""},
      {"a read-only NAMES.LST",
       {"160", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.readOnlyFiles.insert(env.pathOf("DATA/NAMES.LST"));
       },
       0,
       wouldStop + "NAMES.LST cannot be replaced (read-only)."},
      {"a read-only STATUS.DAT, whose count the purge writes in place",
       {"160", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.readOnlyFiles.insert(env.pathOf("STATUS.DAT"));
       },
       0,
       wouldStop + "STATUS.DAT cannot be written (read-only)."},
      {"a board folder that takes no new file: STATUS.DAT is not replaced",
       {"160", "-K", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.foldersTakingNoNewFile.insert("/board");
       },
       0,
       ""},
      {"a read-only USER.LST",
       {"160", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.readOnlyFiles.insert(env.pathOf("DATA/USER.LST"));
       },
       0,
       wouldStop + "USER.LST cannot be written (read-only)."},
      {"a data folder that takes no new file, for a kill",
       {"160", "-K", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.foldersTakingNoNewFile.insert(env.pathOf("DATA"));
       },
       0,
       wouldStop +
           "-K needs ERASING.LST in the data folder, and it cannot be made "
           "(its folder is read-only)."},
      {"the same, for a purge that only deletes",
       {"160", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.foldersTakingNoNewFile.insert(env.pathOf("DATA"));
       },
       0,
       ""},
      {"somebody else's ERASING.LST, for a kill",
       {"160", "-K", "-P"},
       [](bbs::testing::MemoryEnv& env) {
         env.writeFile(env.pathOf("DATA/ERASING.LST"), "notes");
       },
       5,
       wouldStop +
           "-K needs ERASING.LST in the data folder, and a file of that name "
           "that is not VACATER's is there."},
      {"an erasure list of this program's, which the purge finishes first",
       {"160", "-K", "-P"},
       [&ownList](bbs::testing::MemoryEnv& env) {
         env.writeFile(env.pathOf("DATA/ERASING.LST"), ownList);
       },
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs::testing::MemoryEnv env("/board");
    bbs::testing::MemoryTerminal terminal;
    env.date = today;
    env.makeDirectories(env.pathOf("DATA"));
    env.writeFile(env.pathOf("STATUS.DAT"),
                  bbs::testing::rawStatus(
                      {.dataDirectory = "DATA\\", .activeUserCount = 2}));
    env.writeFile(env.pathOf("DATA/USER.LST"), userFile);
    env.writeFile(env.pathOf("DATA/NAMES.LST"), names);
    if (c.spoil) c.spoil(env);
    const std::string list = env.file(env.pathOf("DATA/ERASING.LST")) != nullptr
                                 ? *env.file(env.pathOf("DATA/ERASING.LST"))
                                 : "";
    EXPECT_EQ(runPurge(c.arguments, env, terminal), c.exitStatus)
        << terminal.output;
    const std::vector<std::string> said = lines(terminal.output);
    ASSERT_FALSE(said.empty());
    if (c.stop.empty()) {
      EXPECT_EQ(said.back(), "    Total of 1 Users would be deleted...");
    } else {
      EXPECT_EQ(said.back(), c.stop);
      EXPECT_EQ(said[said.size() - 2],
                "    Total of 1 Users would be deleted...");
    }
    // Nothing changed.
    EXPECT_EQ(*env.file(env.pathOf("DATA/USER.LST")), userFile);
    EXPECT_EQ(*env.file(env.pathOf("DATA/NAMES.LST")), names);
    if (!list.empty()) {
      EXPECT_EQ(*env.file(env.pathOf("DATA/ERASING.LST")), list);
    }
  }
}

}  // namespace
}  // namespace purge
