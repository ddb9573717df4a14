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
#include "common/drives/dos_path.h"
#include "common/host/disk_pages.h"
#include "common/host/env_wrapper.h"
#include "common/host/testing/fault_env.h"
#include "common/testing/scratch_board.h"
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
using purge::testing::RawUser;

constexpr int kUsers = 700;  // three update windows; user 555's name
                             // straddles a 4 KB edge
static_assert(bbs::crossesPage(555 * kUserRecordSize + UserRecord::kName.offset,
                               UserRecord::kName.capacity + 1));

// Whether user `number` has been gone long enough for a 160-day purge.
bool gone(int number) { return number % 3 == 0 || number == 555; }
// Fewer of them, for trying many more cuts. Each kill spans two or three
// sectors, but of the pages only 555's crosses an edge (in its name): the
// changed bytes of 23, 46, ... lie on one page each.
bool fewGone(int number) { return number % 23 == 0 || number == 555; }
static_assert([] {
  for (uint64_t number = 23; number < kUsers; number += 23) {
    if (bbs::crossesPage(number * kUserRecordSize, kKilledBytesEnd)) {
      return false;
    }
  }
  return true;
}());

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
    original_.users = purge::testing::rawUserFile(users_);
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

  // The board writes STATUS.DAT between the cut and the next run, as it
  // does while it runs: bytes far from the count and beside it.
  static void boardWritesStatus(std::map<std::string, std::string>& disk) {
    std::string& status =
        disk.at(FaultEnv("/board").memory().pathOf("STATUS.DAT"));
    status[5000] = static_cast<char>(status[5000] ^ 0x5A);
    status[5417] = static_cast<char>(status[5417] ^ 0xA5);
  }

  // Checks the board after the run that followed a cut: `atCut` is
  // USER.LST as the cut left it, `killed` whether the cut run killed, and
  // `statusBefore` STATUS.DAT as the run found it, every byte of which but
  // the count's two must stay.
  void expectWholeBoard(FaultEnv& env, const std::string& atCut, bool killed,
                        bool nextKills, const std::string& statusBefore) {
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
    std::string expected = statusBefore;
    const std::string count = bbs::testing::rawStatus(
        {.dataDirectory = "DATA\\",
         .activeUserCount = static_cast<int>(index.size()) - 1});
    expected.replace(5415, 2, count.substr(5415, 2));
    EXPECT_EQ(status, expected);
    std::vector<std::string> names =
        env.listDirectory(env.memory().pathOf("DATA"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
  }

  // Runs the next purge, plain and with -K, on `disk` and checks the board
  // it leaves.
  void expectNextRunsMend(std::map<std::string, std::string> disk, bool killed,
                          const std::string& trace) {
    boardWritesStatus(disk);
    const std::string& atCut =
        disk.at(FaultEnv("/board").memory().pathOf("DATA/USER.LST"));
    const std::string& statusBefore =
        disk.at(FaultEnv("/board").memory().pathOf("STATUS.DAT"));
    for (const bool nextKills : {true, false}) {
      SCOPED_TRACE(trace + (nextKills ? ", next -K" : ", next plain"));
      FaultEnv next("/board");
      ASSERT_EQ(purge(next, disk,
                      nextKills ? std::vector<std::string>{"160", "-K"}
                                : std::vector<std::string>{"160"}),
                0)
          << next.terminal.output;
      expectWholeBoard(next, atCut, killed, nextKills, statusBefore);
      if (HasFailure()) return;
    }
  }

  std::vector<RawUser> users_;
  Board original_;
};

// Every USER.LST change of the run follows a flush of the report that
// lists the user whose record it changes, so that the log of a run ended at
// any moment lists every user whose record it marked; and the deleted flag
// of each user of `users` who qualifies changes once.
void expectReportLeadsEveryChange(FaultEnv& env,
                                  const std::string& originalUsers,
                                  const std::vector<RawUser>& users) {
  size_t marked = 0;
  testing::forEachRecordedChange(
      env, env.memory().pathOf("DATA/USER.LST"), originalUsers,
      [&marked](size_t at, const std::string& flushed) {
        const std::string listed = "  User #" + std::to_string(at / 893) + " (";
        EXPECT_NE(flushed.find(listed), std::string::npos)
            << "record " << at / 893 << " changed before it was listed";
        if (at % 893 == UserRecord::kDeletedFlagOffset) ++marked;
      });
  EXPECT_EQ(marked, static_cast<size_t>(
                        std::count_if(users.begin(), users.end(), qualifies)));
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
    expectWholeBoard(recorded, original_.users, kill, kill, original_.status);
    expectReportLeadsEveryChange(recorded, original_.users, users_);
    const std::vector<DiskEvent>& events = recorded.events;

    size_t states = 0;
    for (size_t count = 0; count <= events.size(); ++count) {
      std::vector<std::pair<PowerCut, size_t>> cuts = {
          {PowerCut::kUnflushedLost, 0}, {PowerCut::kUnflushedKept, 0}};
      if (count > 0 && events[count - 1].kind == DiskEvent::kWrite) {
        const DiskEvent& last = events[count - 1];
        const uint64_t end = last.offset + last.bytes.size();
        for (size_t edge = 0;
             bbs::pageStart(last.offset) + bbs::kDiskPageSize * (1 + edge) <
             end;
             ++edge) {
          cuts.push_back({PowerCut::kLastWriteTorn, edge});
        }
      }
      for (const auto& [cut, edge] : cuts) {
        auto disk = bbs::testing::diskAfterPowerCut(
            filesOf(original_, recorded), events, count, cut, edge);
        boardWritesStatus(disk);
        const std::string& atCut =
            disk.at(recorded.memory().pathOf("DATA/USER.LST"));
        const std::string& statusBefore =
            disk.at(recorded.memory().pathOf("STATUS.DAT"));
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
          expectWholeBoard(next, atCut, kill, nextKills, statusBefore);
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

// A host on which NAMES.LST has a second name, so that it is rewritten in
// place rather than replaced by a rename.
class LinkedIndexFiles : public bbs::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  bbs::Outcome fileFacts(const std::string& hostPath, bbs::FollowLinks follow,
                         bbs::FileFacts* facts) override {
    const bbs::Outcome outcome = EnvWrapper::fileFacts(hostPath, follow, facts);
    const std::string name = bbs::fileNameOf(hostPath);
    if (outcome.ok() && name == "NAMES.LST") facts->links = 2;
    return outcome;
  }
};

// Changes reach USER.LST through a map, whose dirty pages may reach the
// disk in any order before the flush: after every event of a -K run, with
// the new NAMES.LST renamed into place and with it rewritten in place, each
// changed page alone and all but each one are tried as well.
TEST_F(PowerCutTest, AnyPagesOfAKillMayReachTheDiskBeforeItsFlush) {
  makeBoard(fewGone);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "renamed");
    FaultEnv recorded("/board");
    LinkedIndexFiles linked(&recorded);
    recorded.memory().makeDirectories(recorded.memory().pathOf("DATA"));
    for (const auto& [path, bytes] : filesOf(original_, recorded)) {
      recorded.memory().writeFile(path, bytes);
    }
    ASSERT_EQ(runPurge({"160", "-K"},
                       inPlace ? static_cast<bbs::Env&>(linked) : recorded,
                       recorded.terminal),
              0)
        << recorded.terminal.output;
    expectWholeBoard(recorded, original_.users, true, true, original_.status);
    expectReportLeadsEveryChange(recorded, original_.users, users_);
    const std::vector<DiskEvent>& events = recorded.events;
    const std::string userFile = recorded.memory().pathOf("DATA/USER.LST");
    const auto renamed = [&](const std::string& file) {
      return std::any_of(events.begin(), events.end(), [&](const DiskEvent& e) {
        return e.kind == DiskEvent::kReplace &&
               e.path == recorded.memory().pathOf(file);
      });
    };
    EXPECT_TRUE(renamed("DATA/ERASING.LST"));
    EXPECT_EQ(renamed("DATA/NAMES.LST"), !inPlace);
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
                inPlace ? "in place" : "renamed", events.size(), states);
  }
}

// A data folder that takes no new file cannot hold the erasure list, so a
// kill is refused before anything changes, with one line saying why and
// the status of a file that cannot be replaced; a plain purge still runs.
TEST_F(PowerCutTest, AKillThatCannotListItsErasuresChangesNothing) {
  FaultEnv env("/board");
  env.memory().makeDirectories(env.memory().pathOf("DATA"));
  env.memory().foldersTakingNoNewFile.insert(env.memory().pathOf("DATA"));
  const auto files = filesOf(original_, env);
  EXPECT_EQ(purge(env, files, {"160", "-K"}), 5);
  const std::vector<std::string> said =
      bbs::testing::lines(env.terminal.output);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
            (std::vector<std::string>{
                "-K needs ERASING.LST in the data folder, and it cannot be "
                "made (its folder is read-only); nothing was changed.",
                "Runtime error 005 at write ERASING.LST."}));
  for (const auto& [path, bytes] : files) {
    EXPECT_EQ(*env.memory().file(path), bytes) << path;
  }
  FaultEnv plain("/board");
  plain.memory().makeDirectories(plain.memory().pathOf("DATA"));
  plain.memory().foldersTakingNoNewFile.insert(plain.memory().pathOf("DATA"));
  ASSERT_EQ(purge(plain, files, {"160"}), 0) << plain.terminal.output;
  expectWholeBoard(plain, original_.users, false, false, original_.status);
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

// The bytes of user `number` of `users` with the 512-byte sectors of the
// file numbered in `sectors` (counted from the record's first) as a kill
// leaves them, and the rest as they were: what a cut can leave.
std::string partlyErased(const std::string& users, int number,
                         const std::set<size_t>& sectors) {
  const size_t start = static_cast<size_t>(number) * 893;
  const std::string erased =
      testing::purgedRecord(users.substr(start, 893), true);
  std::string record = users.substr(start, 893);
  for (size_t i = 0; i < 893; ++i) {
    if (sectors.count((start + i) / 512 - start / 512) != 0) {
      record[i] = erased[i];
    }
  }
  return record;
}

// An entry of the headerless list earlier versions wrote: the record
// number, the last-on date's 9 bytes and one FNV-1a of the bytes a kill
// changes, as they were.
std::string headerlessEntry(const std::string& users, int number) {
  const std::string record =
      users.substr(static_cast<size_t>(number) * 893, 893);
  uint32_t sum = 2166136261u;
  const auto add = [&](size_t offset) {
    sum = (sum ^ static_cast<uint8_t>(record[offset])) * 16777619u;
  };
  for (const TextFieldPlace& text : kKilledTexts) {
    for (size_t k = 0; k <= static_cast<size_t>(text.capacity); ++k) {
      add(text.offset + k);
    }
  }
  add(366);
  add(778);
  add(779);
  std::string entry(17, '\0');
  for (int i = 0; i < 4; ++i) {
    entry[static_cast<size_t>(i)] = static_cast<char>(number >> (8 * i));
    entry[13 + static_cast<size_t>(i)] = static_cast<char>(sum >> (8 * i));
  }
  entry.replace(4, 9, record.substr(128, 9));
  return entry;
}

// An erasure list left by a cut names users whose erasure is finished only
// where the record shows exactly that erasure begun and is still that
// caller's; no record it does not name is touched, whatever it holds. The
// list of earlier versions, without a header, is finished the same way.
TEST_F(PowerCutTest, AnErasureListFinishesOnlyErasuresItsUsersShow) {
  // Users 3, 6, 9 and 12 qualify, and so does 15, who is in no list.
  std::string users = original_.users;
  const auto put = [&](int number, const std::string& record) {
    users.replace(static_cast<size_t>(number) * 893, 893, record);
  };
  // 3: the sector with the name and the flag reached the disk, the one
  // with the personal bytes did not.
  put(3, partlyErased(original_.users, 3, {0}));
  // 6: untouched. 9: has called since (a new date, the flag set by hand).
  users[9 * 893 + 366] = 1;
  users.replace(9 * 893 + 129, 8, "03/06/93");
  // 12: a sector erased, and another changed as no kill changes it.
  std::string twelve = partlyErased(original_.users, 12, {1});
  twelve.replace(1, 6, "SOMEON");
  put(12, twelve);
  // 15: looks half erased (the name " ", the flag set), but is no entry.
  put(15, partlyErased(original_.users, 15, {0}));
  const std::string atCut = users;
  const auto entry = [&](int number) {
    return erasureEntryFor(
        static_cast<uint32_t>(number),
        reinterpret_cast<const uint8_t*>(original_.users.data()) +
            number * 893);
  };
  const std::string withHeader =
      erasureListContent({entry(3), entry(6), entry(9), entry(12)});
  std::string headerless;
  for (const int number : {3, 6, 9}) {
    headerless += headerlessEntry(original_.users, number);
  }
  for (const auto& [form, list] :
       {std::pair<std::string, std::string>{"list", withHeader},
        {"headerless list", headerless}}) {
    SCOPED_TRACE(form);
    FaultEnv next("/board");
    std::map<std::string, std::string> disk = filesOf(original_, next);
    disk[next.memory().pathOf("DATA/USER.LST")] = atCut;
    disk[next.memory().pathOf("DATA/ERASING.LST")] = list;
    ASSERT_EQ(purge(next, disk, {"1000"}), 0) << next.terminal.output;
    const std::string after =
        *next.memory().file(next.memory().pathOf("DATA/USER.LST"));
    EXPECT_TRUE(recordOf(after, 3).blanked());
    for (const int number : {6, 9, 12, 15}) {
      EXPECT_TRUE(recordOf(after, number).bytes ==
                  recordOf(atCut, number).bytes)
          << "user " << number;
    }
    // Nobody else changed either.
    EXPECT_EQ(after.substr(0, 3 * 893), atCut.substr(0, 3 * 893));
    EXPECT_EQ(after.substr(4 * 893), atCut.substr(4 * 893));
    EXPECT_EQ(next.memory().file(next.memory().pathOf("DATA/ERASING.LST")),
              nullptr);
  }
}

// Only a list this program wrote, by its mark, is ever removed: a damaged
// one goes with a line saying so and nothing finished; any other file of
// that name stays as it is, named in one line, and a kill, which would need
// the name, is refused before anything changes.
TEST_F(PowerCutTest, AFileNamedLikeTheListIsRemovedOnlyWhenItIsOne) {
  std::string damaged = erasureListContent({erasureEntryFor(
      3, reinterpret_cast<const uint8_t*>(original_.users.data()) + 3 * 893)});
  damaged[30] ^= 1;
  struct Case {
    std::string what, bytes;
    bool removed;
    std::string line;
  };
  const std::string foreign =
      " ERASING.LST in the data folder is not VACATER's erasure list, so it "
      "is left as it is.";
  const std::vector<Case> cases = {
      {"damaged", damaged, true,
       " ERASING.LST was damaged, so no erasure it names was finished; it is "
       "removed."},
      {"a text", "Shopping: eggs, milk\r\n", false, foreign},
      {"empty", "", false, foreign},
      {"17-byte entries out of order",
       headerlessEntry(original_.users, 6) +
           headerlessEntry(original_.users, 3),
       false, foreign},
      {"the mark alone", "VACATER ERASING\x1A", true,
       " ERASING.LST was damaged, so no erasure it names was finished; it is "
       "removed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string users = original_.users;
    users.replace(3 * 893, 893, partlyErased(original_.users, 3, {0}));
    for (const bool kill : {false, true}) {
      FaultEnv next("/board");
      std::map<std::string, std::string> disk = filesOf(original_, next);
      disk[next.memory().pathOf("DATA/USER.LST")] = users;
      disk[next.memory().pathOf("DATA/ERASING.LST")] = c.bytes;
      const int status = purge(next, disk,
                               kill ? std::vector<std::string>{"160", "-K"}
                                    : std::vector<std::string>{"1000"});
      const std::vector<std::string> said =
          bbs::testing::lines(next.terminal.output);
      EXPECT_NE(std::find(said.begin(), said.end(), c.line), said.end())
          << next.terminal.output;
      const std::string* list =
          next.memory().file(next.memory().pathOf("DATA/ERASING.LST"));
      if (c.removed) {
        EXPECT_EQ(list, nullptr);
      } else {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, c.bytes);
      }
      // User 3 stays as the cut left it, unless a kill erases it anew.
      const std::string after =
          *next.memory().file(next.memory().pathOf("DATA/USER.LST"));
      if (kill && !c.removed) {
        EXPECT_EQ(status, 5);
        EXPECT_EQ(said.back(), "Runtime error 005 at write ERASING.LST.");
        EXPECT_EQ(after, users);
      } else if (!kill) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(after, users);
      }
    }
  }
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
