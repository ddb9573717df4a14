// Several purges started at the same moment on one board, as cron's run and
// a sysop's hand run overlap: one works at a time, so every caller gone long
// enough is listed by exactly one of them, removed once, and erased when the
// run that listed them killed accounts; nobody else changes, and the index
// and the count end right.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::lines;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;
using purge::testing::RawUser;

constexpr size_t kUserRecordSize = 893;

// 400 callers: every third gone for years, every seventh of those exempt,
// the rest recent.
std::vector<RawUser> boardUsers(const bbs::Date& today) {
  std::vector<RawUser> users;
  for (int i = 1; i <= 400; ++i) {
    RawUser user;
    user.name = "CALLER " + std::to_string(1000 - i);
    const bool gone = i % 3 == 0;  // as the test below counts them
    user.lastOn = purge::testing::daysAgo(today, gone ? 400 + i : i % 150);
    user.exempt = gone && i % 7 == 0;
    users.push_back(user);
  }
  return users;
}

struct Listed {
  int runs = 0;         // how many reports list the user
  bool erased = false;  // listed as "...Erased"
};

// The users each report lists, by number, and how.
void addListed(const std::string& report, std::map<int, Listed>* listed) {
  const std::vector<std::string> shown = lines(report);
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    const std::string prefix = "  User #";
    if (shown[i].rfind(prefix, 0) != 0) continue;
    const int number = std::stoi(shown[i].substr(prefix.size()));
    Listed& entry = (*listed)[number];
    ++entry.runs;
    entry.erased = shown[i + 1].find("...Erased") != std::string::npos;
  }
}

class ConcurrentRuns
    : public ::testing::TestWithParam<std::vector<std::vector<std::string>>> {};

TEST_P(ConcurrentRuns, EveryGoneCallerIsRemovedByExactlyOneRun) {
  const bbs::testing::ScratchDirectory board;
  const bbs::Date today = bbs::Env::Default()->today();
  const std::vector<RawUser> users = boardUsers(today);
  bbs::testing::makeDirectories(board / "DATA");
  writeFile(board / "STATUS.DAT",
            bbs::testing::rawStatus(
                {.dataDirectory = "DATA\\",
                 .activeUserCount = static_cast<int>(users.size()) + 1}));
  const std::string before = purge::testing::rawUserFile(users);
  writeFile(board / "DATA/USER.LST", before);
  writeFile(board / "DATA/NAMES.LST",
            purge::testing::rawNameIndex(purge::testing::nameIndexOf(users)));

  const std::vector<std::vector<std::string>>& commandLines = GetParam();
  std::vector<ProgramRun> runs(commandLines.size());
  {
    std::vector<std::thread> started;
    for (size_t i = 0; i < commandLines.size(); ++i) {
      started.emplace_back([&, i] {
        runs[i] = runProgram(VACATER_PATH, commandLines[i], board.path());
      });
    }
    for (std::thread& run : started) run.join();
  }
  std::map<int, Listed> listed;
  for (const ProgramRun& run : runs) {
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    addListed(run.output, &listed);
  }

  const std::string after = readFile(board / "DATA/USER.LST");
  ASSERT_EQ(after.size(), before.size());
  std::vector<RawUser> remaining = users;
  for (size_t number = 1; number <= users.size(); ++number) {
    const RawUser& user = users[number - 1];
    const bool qualifies = number % 3 == 0 && !user.exempt;
    const auto found = listed.find(static_cast<int>(number));
    const std::string oldRecord =
        before.substr(number * kUserRecordSize, kUserRecordSize);
    const std::string newRecord =
        after.substr(number * kUserRecordSize, kUserRecordSize);
    if (!qualifies) {
      EXPECT_EQ(found, listed.end()) << "user " << number << " was listed";
      EXPECT_EQ(newRecord, oldRecord) << "user " << number << " changed";
      continue;
    }
    ASSERT_NE(found, listed.end()) << "user " << number << " was not listed";
    EXPECT_EQ(found->second.runs, 1) << "user " << number;
    EXPECT_EQ(newRecord,
              purge::testing::purgedRecord(oldRecord, found->second.erased))
        << "user " << number;
    remaining[number - 1].deletedFlag = 1;
  }
  const std::vector<purge::testing::RawNameEntry> index =
      purge::testing::nameIndexOf(remaining);
  EXPECT_EQ(readFile(board / "DATA/NAMES.LST"),
            purge::testing::rawNameIndex(index));
  const std::string status = readFile(board / "STATUS.DAT");
  ASSERT_EQ(status.size(), 5666u);
  EXPECT_EQ(static_cast<uint8_t>(status[5415]) |
                static_cast<uint8_t>(status[5416]) << 8,
            static_cast<int>(index.size()) - 1)
      << "the count is of the callers, without SysOp's entry";
}

INSTANTIATE_TEST_SUITE_P(
    MixedKillModes, ConcurrentRuns,
    ::testing::Values(
        std::vector<std::vector<std::string>>{{"160"}, {"160", "-K"}},
        std::vector<std::vector<std::string>>{
            {"160", "-K"}, {"160"}, {"160", "-K"}},
        std::vector<std::vector<std::string>>{
            {"160"}, {"160", "-K"}, {"160"}, {"160", "-K"}, {"160", "-k"}}));

}  // namespace
