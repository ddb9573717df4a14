// Power cuts at every moment of a purge: the run is recorded on a host that
// notes every change to the disk, the disk a cut would leave is built for
// each moment (unflushed data lost, kept, the last write torn at a 4 KB
// edge, or of the pages changed through a map and not flushed any one
// alone or all but any one), and the next purge must leave a whole board
// from each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/testing/fault_env.h"
#include "purge/erasure_list.h"
#include "purge/purge.h"
#include "purge/testing/purge_records.h"
#include "purge/testing/recorded_changes.h"
#include "purge/user_record.h"

namespace purge {
namespace {

using bbs::testing::DiskEvent;
using bbs::testing::FaultEnv;
using bbs::testing::PowerCut;
using bbs::testing::RawUser;

constexpr int kUsers = 700;  // three update windows; user 555's name
                             // straddles a 4 KB edge

// Whether user `number` has been gone long enough for a 160-day purge.
bool gone(int number) { return number % 3 == 0 || number == 555; }
// Fewer of them, for trying many more cuts: among them users whose kill
// spans two pages (23, 46, ...; 555's name is split by a page edge).
bool fewGone(int number) { return number % 23 == 0 || number == 555; }

std::vector<RawUser> boardUsers(const std::function<bool(int)>& gone) {
  std::vector<RawUser> users;
  for (int number = 1; number <= kUsers; ++number) {
    RawUser user;
    user.name = "CALLER " + std::to_string((number * 7919) % 10007);
    user.lastOn = gone(number) ? "01/01/92" : "03/01/93";
    user.exempt = number % 50 == 0;
    if (number % 97 == 0) user.deletedFlag = 1;
    users.push_back(user);
  }
  return users;
}

bool qualifies(const RawUser& user) {
  return user.lastOn == "01/01/92" && !user.exempt && user.deletedFlag != 1;
}

struct Board {
  std::string status, users, names;
};

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override { makeBoard(gone); }

  void makeBoard(const std::function<bool(int)>& isGone) {
    users_ = boardUsers(isGone);
    original_.users = bbs::testing::rawUserFile(users_);
    original_.names = testing::rawNameIndex(testing::nameIndexOf(users_));
    int active = 0;
    for (const RawUser& user : users_) active += user.deletedFlag == 0;
    original_.status = bbs::testing::rawStatus(
        {.dataDirectory = "DATA\\", .activeUserCount = active});
  }

  static std::map<std::string, std::string> filesOf(const Board& board,
                                                    const FaultEnv& env) {
    return {{env.memory().pathOf("STATUS.DAT"), board.status},
            {env.memory().pathOf("DATA/USER.LST"), board.users},
            {env.memory().pathOf("DATA/NAMES.LST"), board.names}};
  }

  // A run on the board `files`; its host, with the disk as the run left it.
  static int purge(FaultEnv& env,
                   const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& arguments) {
    env.memory().makeDirectories(env.memory().pathOf("DATA"));
    for (const auto& [path, bytes] : files) env.memory().writeFile(path, bytes);
    return runPurge(arguments, env, env.terminal);
  }

  UserRecord recordOf(const std::string& file, int number) const {
    UserRecord record;
    std::copy_n(file.begin() + number * 893, 893, record.bytes.begin());
    return record;
  }

  // Checks the board after the run that followed a cut: `atCut` is
  // USER.LST as the cut left it, `killed` whether the cut run killed.
  void expectWholeBoard(FaultEnv& env, const std::string& atCut, bool killed,
                        bool nextKills) {
    const std::string users =
        *env.memory().file(env.memory().pathOf("DATA/USER.LST"));
    ASSERT_EQ(users.size(), original_.users.size());
    std::vector<RawUser> after = users_;
    for (int number = 1; number <= kUsers; ++number) {
      const RawUser& user = users_[static_cast<size_t>(number - 1)];
      const UserRecord now = recordOf(users, number);
      const UserRecord before = recordOf(original_.users, number);
      if (!qualifies(user)) {
        EXPECT_TRUE(now.bytes == before.bytes)
            << "user " << number << " changed";
        continue;
      }
      after[static_cast<size_t>(number - 1)].deletedFlag = 1;
      EXPECT_EQ(now.deletedFlag(), 1) << "user " << number << " stays";
      const bool touched = recordOf(atCut, number).bytes != before.bytes;
      if (nextKills || (killed && touched)) {
        EXPECT_TRUE(now.blanked())
            << "user " << number << " keeps personal data";
      } else {
        UserRecord deleted = before;
        deleted.markDeleted();
        EXPECT_TRUE(now.bytes == deleted.bytes)
            << "user " << number << " changed beyond the flag";
      }
    }
    const std::vector<testing::RawNameEntry> index =
        testing::nameIndexOf(after);
    EXPECT_EQ(*env.memory().file(env.memory().pathOf("DATA/NAMES.LST")),
              testing::rawNameIndex(index));
    const std::string status =
        *env.memory().file(env.memory().pathOf("STATUS.DAT"));
    EXPECT_EQ(status,
              bbs::testing::rawStatus(
                  {.dataDirectory = "DATA\\",
                   .activeUserCount = static_cast<int>(index.size()) - 1}));
    std::vector<std::string> names =
        env.listDirectory(env.memory().pathOf("DATA"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
  }

  // Runs the next purge, plain and with -K, on `disk` and checks the board
  // it leaves.
  void expectNextRunsMend(const std::map<std::string, std::string>& disk,
                          bool killed, const std::string& trace) {
    const std::string& atCut =
        disk.at(FaultEnv("/board").memory().pathOf("DATA/USER.LST"));
    for (const bool nextKills : {true, false}) {
      SCOPED_TRACE(trace + (nextKills ? ", next -K" : ", next plain"));
      FaultEnv next("/board");
      ASSERT_EQ(purge(next, disk,
                      nextKills ? std::vector<std::string>{"160", "-K"}
                                : std::vector<std::string>{"160"}),
                0)
          << next.terminal.output;
      expectWholeBoard(next, atCut, killed, nextKills);
      if (HasFailure()) return;
    }
  }

  std::vector<RawUser> users_;
  Board original_;
};

// Every USER.LST change of the run follows a flush of the report that
// lists the user whose record it changes.
void expectReportLeadsEveryChange(FaultEnv& env,
                                  const std::string& originalUsers) {
  testing::forEachRecordedChange(
      env, env.memory().pathOf("DATA/USER.LST"), originalUsers,
      [](size_t at, const std::string& flushed) {
        const std::string listed = "  User #" + std::to_string(at / 893) + " (";
        EXPECT_NE(flushed.find(listed), std::string::npos)
            << "record " << at / 893 << " changed before it was listed";
      });
}

TEST_F(PowerCutTest, TheNextRunLeavesAWholeBoardAfterACutAtAnyMoment) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "160 -K" : "160");
    const std::vector<std::string> arguments =
        kill ? std::vector<std::string>{"160", "-K"}
             : std::vector<std::string>{"160"};
    FaultEnv recorded("/board");
    ASSERT_EQ(purge(recorded, filesOf(original_, recorded), arguments), 0)
        << recorded.terminal.output;
    expectWholeBoard(recorded, original_.users, kill, kill);
    expectReportLeadsEveryChange(recorded, original_.users);
    const std::vector<DiskEvent>& events = recorded.events;

    size_t states = 0;
    for (size_t count = 0; count <= events.size(); ++count) {
      std::vector<std::pair<PowerCut, size_t>> cuts = {
          {PowerCut::kUnflushedLost, 0}, {PowerCut::kUnflushedKept, 0}};
      if (count > 0 && events[count - 1].kind == DiskEvent::kWrite) {
        const DiskEvent& last = events[count - 1];
        const uint64_t end = last.offset + last.bytes.size();
        for (size_t edge = 0; (last.offset / 4096 + 1 + edge) * 4096 < end;
             ++edge) {
          cuts.push_back({PowerCut::kLastWriteTorn, edge});
        }
      }
      for (const auto& [cut, edge] : cuts) {
        const auto disk = bbs::testing::diskAfterPowerCut(
            filesOf(original_, recorded), events, count, cut, edge);
        const std::string& atCut =
            disk.at(recorded.memory().pathOf("DATA/USER.LST"));
        for (const bool nextKills :
             kill ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
          SCOPED_TRACE("cut after " + std::to_string(count) + " of " +
                       std::to_string(events.size()) + " events, way " +
                       std::to_string(static_cast<int>(cut)) + ", edge " +
                       std::to_string(edge) +
                       (nextKills ? ", next -K" : ", next plain"));
          FaultEnv next("/board");
          ASSERT_EQ(purge(next, disk,
                          nextKills ? std::vector<std::string>{"160", "-K"}
                                    : std::vector<std::string>{"160"}),
                    0)
              << next.terminal.output;
          expectWholeBoard(next, atCut, kill, nextKills);
          ++states;
          if (HasFailure()) return;
        }
      }
    }
    RecordProperty(kill ? "kill_states" : "delete_states",
                   static_cast<int>(states));
    std::printf("%s: %zu events, %zu crash states tried\n",
                kill ? "160 -K" : "160", events.size(), states);
  }
}

// Changes reach USER.LST through a map, whose dirty pages may reach the
// disk in any order before the flush: after every event of a -K run, with
// the erasure list and with a folder that takes no new file (the names are
// then blanked and flushed first), each changed page alone and all but
// each one are tried as well.
TEST_F(PowerCutTest, AnyPagesOfAKillMayReachTheDiskBeforeItsFlush) {
  makeBoard(fewGone);
  for (const bool listTaken : {true, false}) {
    SCOPED_TRACE(listTaken ? "erasure list" : "names first");
    FaultEnv recorded("/board");
    if (!listTaken) {
      recorded.memory().foldersTakingNoNewFile.insert(
          recorded.memory().pathOf("DATA"));
    }
    ASSERT_EQ(purge(recorded, filesOf(original_, recorded), {"160", "-K"}), 0)
        << recorded.terminal.output;
    expectWholeBoard(recorded, original_.users, true, true);
    expectReportLeadsEveryChange(recorded, original_.users);
    const std::vector<DiskEvent>& events = recorded.events;
    const std::string userFile = recorded.memory().pathOf("DATA/USER.LST");
    const bool listWritten =
        std::any_of(events.begin(), events.end(), [&](const DiskEvent& e) {
          return e.kind == DiskEvent::kReplace &&
                 e.path == recorded.memory().pathOf("DATA/ERASING.LST");
        });
    EXPECT_EQ(listWritten, listTaken);
    size_t states = 0;
    for (size_t count = 0; count <= events.size(); ++count) {
      const std::vector<uint64_t> pages =
          bbs::testing::unflushedMappedPages(events, count, userFile);
      std::vector<std::set<uint64_t>> subsets;
      for (const uint64_t page : pages) {
        subsets.push_back({page});
        if (pages.size() > 2) {
          std::set<uint64_t> others(pages.begin(), pages.end());
          others.erase(page);
          subsets.push_back(others);
        }
      }
      for (const std::set<uint64_t>& kept : subsets) {
        std::string trace = "cut after " + std::to_string(count) + " of " +
                            std::to_string(events.size()) + " events, pages";
        for (const uint64_t page : kept) trace += " " + std::to_string(page);
        expectNextRunsMend(bbs::testing::diskAfterPowerCut(
                               filesOf(original_, recorded), events, count,
                               PowerCut::kSomePagesKept, 0, userFile, kept),
                           true, trace);
        ++states;
        if (HasFailure()) return;
      }
    }
    std::printf("160 -K, %s: %zu events, %zu page states tried\n",
                listTaken ? "erasure list" : "names first", events.size(),
                states);
  }
}

// A kill stores only into what it changes: every run of bytes it stores
// lies within the texts it blanks, the personal bytes or the deleted flag,
// and begins and ends with a byte that changes, so that no page whose
// bytes stay is ever made to be written.
TEST_F(PowerCutTest, AKillStoresOnlyIntoTheFieldsItChanges) {
  FaultEnv recorded("/board");
  ASSERT_EQ(purge(recorded, filesOf(original_, recorded), {"160", "-K"}), 0);
  const std::string userFile = recorded.memory().pathOf("DATA/USER.LST");
  const auto changed = [](size_t place) {
    return place < 117 || (place >= 139 && place < 365) || place == 366 ||
           place == 778 || place == 779;
  };
  size_t pieces = 0;
  for (const DiskEvent& event : recorded.events) {
    if (event.kind != DiskEvent::kMapStore || event.path != userFile) continue;
    for (const auto& [offset, bytes] : event.pieces) {
      ++pieces;
      ASSERT_FALSE(bytes.empty());
      for (size_t k = 0; k < bytes.size(); ++k) {
        EXPECT_TRUE(changed((offset + k) % 893))
            << "byte " << (offset + k) % 893 << " of user "
            << (offset + k) / 893;
      }
      EXPECT_NE(bytes.front(), original_.users[offset]) << "at " << offset;
      EXPECT_NE(bytes.back(), original_.users[offset + bytes.size() - 1])
          << "at " << offset + bytes.size() - 1;
    }
  }
  EXPECT_GT(pieces, 0u);
}

// An erasure list left by a cut names users whose erasure is finished only
// when the record shows the kill began and is still that caller's.
TEST_F(PowerCutTest, AnErasureListFinishesOnlyErasuresItsUsersShow) {
  // Users 3, 6 and 9 qualify; 3 was caught half erased (only the deleted
  // flag reached the disk), 6 not at all, and 9 has called since (a new
  // date, the flag set by hand).
  std::string users = original_.users;
  users[3 * 893 + 366] = 1;
  users[9 * 893 + 366] = 1;
  users.replace(9 * 893 + 129, 8, "03/06/93");
  const auto entry = [&](int number) {
    return erasureEntryFor(
        static_cast<uint32_t>(number),
        reinterpret_cast<const uint8_t*>(original_.users.data()) +
            number * 893);
  };
  FaultEnv next("/board");
  std::map<std::string, std::string> disk = filesOf(original_, next);
  disk[next.memory().pathOf("DATA/USER.LST")] = users;
  disk[next.memory().pathOf("DATA/ERASING.LST")] =
      erasureListContent({entry(3), entry(6), entry(9)});
  ASSERT_EQ(purge(next, disk, {"160"}), 0) << next.terminal.output;
  const std::string after =
      *next.memory().file(next.memory().pathOf("DATA/USER.LST"));
  EXPECT_TRUE(recordOf(after, 3).blanked());
  UserRecord deleted = recordOf(original_.users, 6);
  deleted.markDeleted();
  EXPECT_TRUE(recordOf(after, 6).bytes == deleted.bytes);
  EXPECT_EQ(recordOf(after, 9).name(), recordOf(original_.users, 9).name());
  EXPECT_EQ(next.memory().file(next.memory().pathOf("DATA/ERASING.LST")),
            nullptr);
}

// Another program shortens USER.LST while the purge changes it: the run
// stops with a line that says what was done, and nothing past the new end
// is written. The next run finishes the purge of what is left.
TEST_F(PowerCutTest, AUserFileShortenedDuringThePurgeEndsInAClearStop) {
  FaultEnv env("/board");
  int stores = 0;
  env.memory().beforeMappedStore = [&](const std::string& path) {
    if (++stores == 5) env.memory().truncateFile(path, 300 * 893);
  };
  const int status = purge(env, filesOf(original_, env), {"160", "-K"});
  EXPECT_NE(status, 0);
  EXPECT_NE(
      env.terminal.output.find("USER.LST has been purged only in part (it was "
                               "shortened by another program); the next run "
                               "finishes the purge."),
      std::string::npos)
      << env.terminal.output;
  EXPECT_EQ(env.memory().file(env.memory().pathOf("DATA/USER.LST"))->size(),
            300u * 893);
  EXPECT_EQ(*env.memory().file(env.memory().pathOf("DATA/NAMES.LST")),
            original_.names);
}

}  // namespace
}  // namespace purge
