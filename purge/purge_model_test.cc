// The real purge against the reference model (testing/purge_model.h), on
// boards made at random and on the cases where a record's bytes look like a
// mark: every byte of USER.LST, NAMES.LST and STATUS.DAT must be the
// model's, and nothing else may be left beside them.
#include "purge/testing/purge_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"
#include "purge/purge.h"
#include "purge/testing/purge_records.h"
#include "purge/user_record.h"

namespace purge {
namespace {

using bbs::testing::putText;
using testing::ModelBoard;
using testing::ModelRun;

constexpr size_t kRecord = 893;

// Runs the real purge on `board` (its data directory the board directory)
// and compares what it leaves with the model's board.
void expectPurgeAsModelled(const ModelBoard& board, const ModelRun& run,
                           const std::string& trace) {
  SCOPED_TRACE(trace);
  bbs::testing::MemoryEnv env("/board");
  bbs::testing::MemoryTerminal terminal;
  env.writeFile(env.pathOf("STATUS.DAT"), board.status);
  env.writeFile(env.pathOf("USER.LST"), board.users);
  if (board.names) env.writeFile(env.pathOf("NAMES.LST"), *board.names);
  env.date = run.today;
  std::vector<std::string> arguments = {std::to_string(run.threshold)};
  if (run.kill) arguments.push_back("-K");
  ASSERT_EQ(runPurge(arguments, env, terminal), 0) << terminal.output;
  const ModelBoard expected = testing::purgeModel(board, run);
  const std::string& users = *env.file(env.pathOf("USER.LST"));
  ASSERT_EQ(users.size(), expected.users.size());
  for (size_t at = 0; at < users.size(); ++at) {
    ASSERT_EQ(static_cast<int>(static_cast<uint8_t>(users[at])),
              static_cast<int>(static_cast<uint8_t>(expected.users[at])))
        << "USER.LST byte " << at % kRecord << " of record " << at / kRecord;
  }
  const std::string* names = env.file(env.pathOf("NAMES.LST"));
  ASSERT_EQ(names != nullptr, expected.names.has_value());
  if (names != nullptr) {
    EXPECT_TRUE(*names == *expected.names) << "NAMES.LST";
  }
  EXPECT_TRUE(*env.file(env.pathOf("STATUS.DAT")) == expected.status)
      << "STATUS.DAT";
  std::vector<std::string> left = env.listDirectory("/board");
  std::sort(left.begin(), left.end());
  std::vector<std::string> wanted = {"STATUS.DAT", "USER.LST"};
  if (expected.names) wanted.insert(wanted.begin(), "NAMES.LST");
  EXPECT_EQ(left, wanted);
}

// A random user record: random bytes, then a name, a date, a deleted flag
// and an exemption drawn so that every kind of record turns up, marks that
// look like a cut erasure included.
std::string randomRecord(std::mt19937& random, size_t number,
                         const bbs::Date& today) {
  const auto draw = [&](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  std::string record(kRecord, '\0');
  for (char& byte : record) byte = static_cast<char>(random());
  // Text lengths within their fields, mostly, so the texts are readable.
  for (const TextFieldPlace& text : kKilledTexts) {
    record[text.offset] = static_cast<char>(draw(text.capacity + 1));
  }
  static const std::vector<std::string> kNames = {" ",
                                                  " ",
                                                  " SAM",
                                                  "  ",
                                                  "SAM",
                                                  "ALICE",
                                                  "alice",
                                                  "ZOE",
                                                  "",
                                                  "BOB",
                                                  "BOB ",
                                                  "1ST CALLER",
                                                  std::string("\xE9MILE")};
  switch (draw(6)) {
    case 0:
      break;  // random bytes, any length
    case 1:
      record[0] = static_cast<char>(37 + draw(219));  // a damaged length
      break;
    default: {
      std::string name =
          kNames[static_cast<size_t>(draw(static_cast<int>(kNames.size())))];
      if (draw(3) == 0) name += std::to_string(number % 7);
      record.replace(0, 37, 37, '\0');
      putText(record, 0, name);
      // A name " " followed by what looks like blanking, or not.
      if (draw(2) == 0) std::fill_n(record.begin() + 2, 35, '\0');
    }
  }
  const int days[] = {0, 1, 29, 30, 159, 160, 161, 364, 365, 366, 1000, 9000};
  std::string date = testing::daysAgo(today, days[draw(std::size(days))]);
  switch (draw(8)) {
    case 0:
      date = "";
      break;
    case 1:
      date = std::string(8, '\0');
      break;
    case 2:
      date[static_cast<size_t>(draw(8))] = "$ +-A/x9"[draw(8)];
      break;
    case 3:
      date = date.substr(0, static_cast<size_t>(draw(8)));
      break;
    default:
      break;
  }
  record.replace(128, 9, 9, '\0');
  putText(record, 128, date);
  const int flags[] = {0, 0, 0, 0, 1, 1, 2, 255};
  record[366] = static_cast<char>(flags[draw(std::size(flags))]);
  record[378] =
      static_cast<char>((record[378] & 0x7F) | (draw(5) == 0 ? 0x80 : 0));
  // Some kills' blanking already in place, as a half-done look.
  if (draw(6) == 0) {
    record = testing::purgedRecord(record, true);
    if (draw(2) == 0) record[366] = 0;
  }
  return record;
}

// The number of users of a random board: few, or around the read window
// (146 records) and the 4 KB page edges, where record 555's name is split.
size_t randomUserCount(std::mt19937& random) {
  const size_t counts[] = {0,   1,   2,   3,   7,   40,  145, 146,
                           147, 291, 292, 293, 554, 555, 556, 600};
  return counts[random() % std::size(counts)];
}

ModelBoard randomBoard(std::mt19937& random, const bbs::Date& today) {
  const size_t users = randomUserCount(random);
  ModelBoard board;
  board.users = std::string(kRecord, '\x5A');  // record 0, never a caller
  for (size_t number = 1; number <= users; ++number) {
    board.users += randomRecord(random, number, today);
  }
  // A blank-looking tail: records of zeros, as a board that grew its file.
  if (random() % 4 == 0) {
    board.users += std::string(kRecord * (1 + random() % 5), '\0');
  }
  // A partial record at the end is never a user.
  if (random() % 4 == 0) board.users += std::string(random() % kRecord, 'T');
  // An index that describes the board now, in another order or not, or
  // none that does.
  std::vector<purge::testing::RawUser> raw;
  std::string names = testing::rawNameEntry("SysOp", 0);
  int active = 0;
  for (size_t number = 1; (number + 1) * kRecord <= board.users.size();
       ++number) {
    const std::string record = board.users.substr(number * kRecord, kRecord);
    if (record[366] != 0) continue;
    ++active;
    const size_t length = std::min<size_t>(static_cast<uint8_t>(record[0]), 36);
    names += testing::rawNameEntry(record.substr(1, length),
                                   static_cast<int>(number));
  }
  switch (random() % 4) {
    case 0:
      board.names = "old index";
      break;
    case 1:
      break;  // none
    default:
      board.names = names;
  }
  board.status = bbs::testing::rawStatus(
      {.activeUserCount = random() % 3 == 0 ? active + 1 : active});
  // The board's own bytes past the directories and the title, which the
  // purge writes none of: the model keeps them as the file holds them.
  for (size_t at = 1000; at < board.status.size(); ++at) {
    if (at != 5415 && at != 5416)
      board.status[at] = static_cast<char>(random());
  }
  return board;
}

TEST(PurgeModelTest, EveryByteIsTheModelsOnRandomBoards) {
  std::mt19937 random(20261222);
  const bbs::Date days[] = {{2026, 12, 22}, {1993, 3, 7}, {2000, 1, 1}};
  const int thresholds[] = {160, 160, 0, 1, 30, 365, 1000, -5, 32767};
  for (int round = 0; round < 400; ++round) {
    ModelRun run;
    run.today = days[random() % std::size(days)];
    run.threshold = thresholds[random() % std::size(thresholds)];
    run.kill = random() % 2 == 0;
    const ModelBoard board = randomBoard(random, run.today);
    expectPurgeAsModelled(board, run,
                          "round " + std::to_string(round) + ", " +
                              std::to_string(board.users.size() / kRecord) +
                              " records, " + std::to_string(run.threshold) +
                              (run.kill ? " -K" : ""));
    if (HasFatalFailure()) return;
  }
}

// The boards of the cases where the bytes of a record once counted as a
// mark of a cut erasure: a user named " ", or " SAM" at record 555, whose
// name's length byte ends a 4 KB page; inactive, deleted and kept for
// undelete, or exempt; with nobody else to remove, and with -K or not.
TEST(PurgeModelTest, NamesThatLookLikeAnErasureAreOrdinaryNames) {
  const bbs::Date today{2026, 12, 22};
  struct Case {
    const char* what;
    std::string name;
    int flag;
    bool exempt;
  };
  const Case cases[] = {
      {"an inactive user named \" \"", " ", 0, false},
      {"an inactive user named \" SAM\"", " SAM", 0, false},
      {"a deleted user named \" \"", " ", 1, false},
      {"a deleted user named \" SAM\"", " SAM", 1, false},
      {"an exempt user named \" \"", " ", 0, true},
      {"an exempt user named \" SAM\"", " SAM", 0, true},
  };
  for (const Case& c : cases) {
    for (const bool kill : {false, true}) {
      // User 555 is the one; everybody else called lately.
      std::vector<purge::testing::RawUser> users;
      for (int number = 1; number <= 560; ++number) {
        users.push_back(
            {"CALLER " + std::to_string(number), testing::daysAgo(today, 3)});
      }
      users[554] = {c.name, testing::daysAgo(today, 400), c.flag, c.exempt};
      users[0] = {c.name, testing::daysAgo(today, 400), c.flag, c.exempt};
      ModelBoard board;
      board.users = purge::testing::rawUserFile(users);
      board.names = testing::rawNameIndex(testing::nameIndexOf(users));
      int active = 0;
      for (const auto& user : users) active += user.deletedFlag == 0;
      board.status = bbs::testing::rawStatus({.activeUserCount = active});
      expectPurgeAsModelled(board, {today, 160, kill},
                            std::string(c.what) + (kill ? ", -K" : ""));
    }
  }
}

}  // namespace
}  // namespace purge
