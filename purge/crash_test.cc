// Power cuts at every moment of a purge: the run is recorded on a host that
// notes every change to the disk, the disk a cut would leave is built for
// each moment (unflushed data lost, kept, or the last write torn at a 4 KB
// edge), and the next purge must leave a whole board from each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/testing/fault_env.h"
#include "purge/purge.h"
#include "purge/testing/purge_records.h"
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

std::vector<RawUser> boardUsers() {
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
  void SetUp() override {
    users_ = boardUsers();
    original_.users = bbs::testing::rawUserFile(users_);
    original_.names = testing::rawNameIndex(testing::nameIndexOf(users_));
    int active = 0;
    for (const RawUser& user : users_) active += user.deletedFlag == 0;
    original_.status = bbs::testing::rawStatus(
        {.dataDirectory = "DATA\\", .activeUserCount = active});
  }

  static std::map<std::string, std::string> filesOf(const Board& board,
                                                    const FaultEnv& env) {
    return {{env.pathOf("STATUS.DAT"), board.status},
            {env.pathOf("DATA/USER.LST"), board.users},
            {env.pathOf("DATA/NAMES.LST"), board.names}};
  }

  // A run on the board `files`; its host, with the disk as the run left it.
  static int purge(FaultEnv& env,
                   const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& arguments) {
    env.makeDirectories(env.pathOf("DATA"));
    for (const auto& [path, bytes] : files) env.writeFile(path, bytes);
    return runPurge(arguments, env);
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
    const std::string users = *env.file(env.pathOf("DATA/USER.LST"));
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
    EXPECT_EQ(*env.file(env.pathOf("DATA/NAMES.LST")),
              testing::rawNameIndex(index));
    const std::string status = *env.file(env.pathOf("STATUS.DAT"));
    EXPECT_EQ(status,
              bbs::testing::rawStatus(
                  {.dataDirectory = "DATA\\",
                   .activeUserCount = static_cast<int>(index.size()) - 1}));
    std::vector<std::string> names = env.listDirectory(env.pathOf("DATA"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
  }

  std::vector<RawUser> users_;
  Board original_;
};

// Every USER.LST change of the run follows a flush of the report that
// lists the user whose record it changes.
void expectReportLeadsEveryChange(FaultEnv& env,
                                  const std::string& originalUsers) {
  std::string file = originalUsers;
  std::string flushed;
  for (const DiskEvent& event : env.events) {
    if (event.kind == DiskEvent::kOutputFlush) flushed = event.bytes;
    if (event.kind != DiskEvent::kWrite ||
        event.path != env.pathOf("DATA/USER.LST")) {
      continue;
    }
    for (size_t i = 0; i < event.bytes.size(); ++i) {
      const size_t at = event.offset + i;
      if (file[at] == event.bytes[i]) continue;
      const std::string listed = "  User #" + std::to_string(at / 893) + " (";
      EXPECT_NE(flushed.find(listed), std::string::npos)
          << "record " << at / 893 << " changed before it was listed";
      file[at] = event.bytes[i];
    }
  }
}

TEST_F(PowerCutTest, TheNextRunLeavesAWholeBoardAfterACutAtAnyMoment) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "160 -K" : "160");
    const std::vector<std::string> arguments =
        kill ? std::vector<std::string>{"160", "-K"}
             : std::vector<std::string>{"160"};
    FaultEnv recorded("/board");
    ASSERT_EQ(purge(recorded, filesOf(original_, recorded), arguments), 0)
        << recorded.output;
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
        const std::string& atCut = disk.at(recorded.pathOf("DATA/USER.LST"));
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
              << next.output;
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

}  // namespace
}  // namespace purge
