// The refusal while another program holds the board's files open: the line
// that says so, and whole runs on a faked host whose emulator holds one.
#include "purge/board_in_use.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env_wrapper.h"
#include "common/host/testing/fault_env.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"
#include "common/testing/scratch_board.h"
#include "purge/erasure_list.h"
#include "purge/purge.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

using bbs::testing::lines;
using bbs::testing::MemoryEnv;
using purge::testing::RawUser;

// The order matters: the file numbers and the writable flags in the cases below are positions in
// this list.
const std::vector<std::string> kFiles = {"USER.LST", "NAMES.LST", "STATUS.DAT"};

TEST(BoardInUseLineTest, NamesTheFirstHolderWithEveryFileItHolds) {
  struct Case {
    const char* what;
    std::vector<bbs::FileHolder> holders;
    std::string line;
  };
  const std::string start = "The board is in use: ";
  // Each holder is a process id, a name and a position in kFiles. In the third case the entries of
  // 4242 are split by process 77 and must still gather into one list. In the fourth, process 10
  // comes twice but counts once, so 10 and 11 make two others.
  const Case cases[] = {
      {"one file",
       {{4242, "dosbox", 0}},
       start + "dosbox (process 4242) holds USER.LST; nothing was changed."},
      {"all three, by one process",
       {{4242, "dosbox", 0}, {4242, "dosbox", 1}, {4242, "dosbox", 2}},
       start + "dosbox (process 4242) holds USER.LST, NAMES.LST and "
               "STATUS.DAT; nothing was changed."},
      {"another process too",
       {{4242, "dosbox", 1}, {77, "less", 0}, {4242, "dosbox", 2}},
       start + "dosbox (process 4242) holds NAMES.LST and STATUS.DAT, and 1 "
               "other process holds its files; nothing was changed."},
      {"two other processes",
       {{9, "dosbox-x", 0}, {10, "a", 0}, {11, "b", 2}, {10, "a", 1}},
       start + "dosbox-x (process 9) holds USER.LST, and 2 other processes "
               "hold its files; nothing was changed."},
      {"a name that would drive the terminal",
       {{5, "\x1b]2;x\x07", 0}},
       start + "?]2;x? (process 5) holds USER.LST; nothing was changed."},
      {"no name",
       {{5, "", 2}},
       start + "a process (process 5) holds "
               "STATUS.DAT; nothing was changed."},
  };
  for (const Case& c : cases) {
    // The ending is passed in here, so these cases take the branch that joins it with "; " and not
    // the one through bbs::nothingChanged().
    EXPECT_EQ(boardInUseLine(kFiles, c.holders, "nothing was changed."), c.line)
        << c.what;
  }
}

TEST(BoardInUseLineTest, TheNoteCountsTheAccountsAndNamesWhatTheyMayWrite) {
  struct Case {
    uint64_t accounts;
    std::vector<bool> writable;
    std::string note;
  };
  // The flags stand in the order of kFiles: true, false, true picks positions 0 and 2, joined by
  // "or". With no accounts the function returns before it reads the flags.
  const Case cases[] = {
      {0, {}, ""},
      {1,
       {true, false, false},
       "Processes of 1 other account that may write USER.LST could not be "
       "looked at."},
      {2,
       {true, false, true},
       "Processes of 2 other accounts that may write USER.LST or STATUS.DAT "
       "could not be looked at."},
  };
  for (const Case& c : cases) {
    bbs::FileHolders found;
    found.accountsNotLookedAt = c.accounts;
    found.writableByAccountsNotLookedAt = c.writable;
    EXPECT_EQ(accountsNotLookedAtNote(kFiles, found), c.note);
  }
}

// A board of three callers, two gone for years; the emulator, process 4242,
// runs it.
class BoardInUseTest : public ::testing::Test {
 protected:
  BoardInUseTest() {
    // At 160 days BOB and CAROL are due for removal and ALICE stays; the expected records and
    // totals in the tests below rest on these dates.
    const std::vector<RawUser> users = {
        {"ALICE", "03/01/93"}, {"BOB", "01/01/91"}, {"CAROL", "01/01/92"}};
    files_ = {
        {"STATUS.DAT", bbs::testing::rawStatus(
                           {.dataDirectory = "DATA\\", .activeUserCount = 3})},
        {"DATA/USER.LST", purge::testing::rawUserFile(users)},
        {"DATA/NAMES.LST", testing::rawNameIndex(testing::nameIndexOf(users))}};
  }

  void makeBoard(MemoryEnv& env) const {
    env.makeDirectories(env.pathOf("DATA"));
    for (const auto& [name, bytes] : files_) {
      env.writeFile(env.pathOf(name), bytes);
    }
  }

  // The board's files as `env` holds them, by name.
  static std::map<std::string, std::string> filesIn(MemoryEnv& env) {
    std::map<std::string, std::string> files;
    // Just the board's root and DATA are listed, so comparing two of these maps shows a file
    // added, removed or altered in either folder, temporary files included.
    for (const std::string folder : {"", "DATA"}) {
      for (const std::string& name : env.listDirectory(env.pathOf(folder))) {
        const std::string relative =
            folder.empty() ? name : folder + "/" + name;
        // A listed name without file contents gives null and is left out of the map.
        if (const std::string* bytes = env.file(env.pathOf(relative))) {
          files[relative] = *bytes;
        }
      }
    }
    return files;
  }

  // The board's starting bytes by path relative to its root; the tests compare against them, so
  // they must stay as the constructor made them.
  std::map<std::string, std::string> files_;
};

// Each of the three files is held in turn, under plain, kill and preview arguments, because a
// preview is refused like the runs that change something.
TEST_F(BoardInUseTest, AHeldFileStopsTheRunBeforeAnythingChanges) {
  struct Case {
    const char* held;
    std::vector<std::string> arguments;
    bool erasuresLeft;  // a killed kill's erasure list waits to be finished
  };
  const Case cases[] = {
      {"DATA/USER.LST", {"160"}, false},
      {"DATA/NAMES.LST", {"160"}, false},
      {"STATUS.DAT", {"160"}, false},
      {"DATA/USER.LST", {"160", "-K"}, true},
      {"DATA/NAMES.LST", {"160", "-P"}, false},
      {"STATUS.DAT", {"160", "-K", "-P"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " " + c.arguments.back());
    bbs::testing::FaultEnv env("/board");
    makeBoard(env.memory());
    if (c.erasuresLeft) {
      // What a kill cut short left: the erasure list naming BOB, whom it
      // had begun to erase.
      const std::string& users = files_.at("DATA/USER.LST");
      // Record 0 is no caller, so BOB, the second user, is record 2 and starts at byte 2 * 893 =
      // 1786.
      env.memory().writeFile(
          env.memory().pathOf("DATA/ERASING.LST"),
          erasureListContent({erasureEntryFor(
              2, reinterpret_cast<const uint8_t*>(users.data()) + 2 * 893)}));
    }
    env.memory().holdOpen(env.memory().pathOf(c.held), 4242, "dosbox");
    // Taken after the erasure list is written, so the comparison below also demands that a refused
    // run leaves that list in place, neither finished nor removed.
    const std::map<std::string, std::string> before = filesIn(env.memory());
    EXPECT_EQ(runPurge(c.arguments, env, env.terminal), bbs::kBoardBusy)
        << env.terminal.output;
    const std::string line =
        "The board is in use: dosbox (process 4242) holds " +
        bbs::fileNameOf(c.held) + "; nothing was changed.";
    EXPECT_EQ(lines(env.terminal.output).back(), line);
    // The whole of standard error is compared, so a second message beside the refusal would fail
    // here.
    EXPECT_EQ(env.terminal.errorOutput, line + "\n");
    EXPECT_EQ(filesIn(env.memory()), before);
    // Equal files alone would not show a change that was made and then undone; the recorded events
    // do. Flushing the report is the one event allowed.
    for (const bbs::testing::DiskEvent& event : env.events) {
      EXPECT_EQ(event.kind, bbs::testing::DiskEvent::kOutputFlush)
          << "a change to " << event.path;
    }
  }
}

TEST_F(BoardInUseTest,
       AHolderFoundBeforeTheIndexIsReplacedLeavesItToTheNextRun) {
  MemoryEnv env("/board");
  makeBoard(env);
  bbs::testing::MemoryTerminal terminal;
  // The emulator opens USER.LST while the purge changes it.
  bool opened = false;
  // The hook runs before a store into a mapped file, which comes after the first look has found
  // nobody. The flag makes the holder appear once, however many stores follow.
  env.beforeMappedStore = [&env, &opened](const std::string&) {
    if (!opened) env.holdOpen(env.pathOf("DATA/USER.LST"), 4242, "dosbox");
    opened = true;
  };
  EXPECT_EQ(runPurge({"160"}, env, terminal), bbs::kBoardBusy)
      << terminal.output;
  EXPECT_EQ(terminal.errorOutput,
            "The board is in use: dosbox (process 4242) holds USER.LST; "
            "USER.LST has been purged, but NAMES.LST and the count in "
            "STATUS.DAT were left as they were: the next run rebuilds them.\n");
  // A copy, since operator[] below may insert and the files are carried over to the next host.
  std::map<std::string, std::string> after = filesIn(env);
  // Nothing left beside the board's files.
  EXPECT_EQ(after.size(), 3u);
  EXPECT_EQ(after["STATUS.DAT"], files_["STATUS.DAT"]);
  EXPECT_EQ(after["DATA/NAMES.LST"], files_["DATA/NAMES.LST"]);
  const std::string purged = after["DATA/USER.LST"];
  // Shows that the stop came after USER.LST was changed, as the line on standard error claims.
  EXPECT_NE(purged, files_["DATA/USER.LST"]);

  // The board stopped, the next run finds USER.LST purged and the index
  // stale, and rebuilds it.
  MemoryEnv next("/board");
  // A new host has no holder, which stands for the emulator having closed the files, while the
  // disk is the one the stopped run left.
  next.makeDirectories(next.pathOf("DATA"));
  for (const auto& [name, bytes] : after)
    next.writeFile(next.pathOf(name), bytes);
  bbs::testing::MemoryTerminal nextTerminal;
  EXPECT_EQ(runPurge({"160"}, next, nextTerminal), 0) << nextTerminal.output;
  // The third value is the deleted flag, so the index is expected to be built from ALICE as the
  // one remaining caller.
  const std::vector<RawUser> remaining = {
      {"ALICE", "03/01/93"}, {"BOB", "01/01/91", 1}, {"CAROL", "01/01/92", 1}};
  // The users already marked are not changed again: the second run leaves USER.LST byte for byte
  // as it was.
  EXPECT_EQ(*next.file(next.pathOf("DATA/USER.LST")), purged);
  EXPECT_EQ(*next.file(next.pathOf("DATA/NAMES.LST")),
            testing::rawNameIndex(testing::nameIndexOf(remaining)));
  const std::string status = *next.file(next.pathOf("STATUS.DAT"));
  // The active user count is stored from byte 5415, low byte first; of three users one is left.
  EXPECT_EQ(static_cast<uint8_t>(status[5415]), 1);
}

// A host whose emulator opens USER.LST after the run's first look.
class EmulatorStartedLate : public bbs::EnvWrapper {
 public:
  // The same host is kept a second time as a MemoryEnv, because holdOpen() and pathOf() are needed
  // on it and the wrapper is handed out as a plain host.
  explicit EmulatorStartedLate(MemoryEnv* memory)
      : EnvWrapper(memory), memory_(*memory) {}
  void findFileHolders(std::span<const bbs::HostFile* const> files,
                       bbs::FileHolders* found) override {
    // The file is held before the call is passed on, so the second look itself already reports it.
    // This counts on the run looking once at its start and once before it replaces the index.
    if (++looks_ == 2) {
      memory_.holdOpen(memory_.pathOf("DATA/USER.LST"), 4242, "dosbox");
    }
    EnvWrapper::findFileHolders(files, found);
  }

 private:
  MemoryEnv& memory_;
  int looks_ = 0;
};

// The run has a stale index to replace but no user to mark, so it gets as far as the second look
// with nothing done yet.
TEST_F(BoardInUseTest, AStaleIndexIsNotRebuiltUnderAnEmulatorStartedLate) {
  MemoryEnv memory("/board");
  makeBoard(memory);
  // Nobody to remove, but the index lists nobody.
  memory.writeFile(memory.pathOf("DATA/NAMES.LST"), testing::rawNameIndex({}));
  const std::map<std::string, std::string> before = filesIn(memory);
  EmulatorStartedLate env(&memory);
  bbs::testing::MemoryTerminal terminal;
  EXPECT_EQ(runPurge({"2000"}, env, terminal), bbs::kBoardBusy)
      << terminal.output;
  // Since USER.LST was not purged, the line must end as on a first look and not speak of a purge
  // or of the next run.
  EXPECT_EQ(terminal.errorOutput,
            "The board is in use: dosbox (process 4242) holds USER.LST; "
            "nothing was changed.\n");
  EXPECT_EQ(filesIn(memory), before);
}

TEST_F(BoardInUseTest, AFreeBoardIsPurgedAndUnseenAccountsAreOnlyNoted) {
  struct Case {
    bool hidden;
    std::string error;
  };
  const Case cases[] = {
      {false, ""},
      {true,
       "Processes of 2 other accounts that may write USER.LST could not be "
       "looked at.\n"},
  };
  for (const Case& c : cases) {
    MemoryEnv env("/board");
    makeBoard(env);
    // The accounts are hidden for USER.LST alone, so the note names no other file.
    if (c.hidden) env.hideAccountsWriting(env.pathOf("DATA/USER.LST"), 2);
    bbs::testing::MemoryTerminal terminal;
    EXPECT_EQ(runPurge({"160"}, env, terminal), 0) << terminal.output;
    // The exact text also shows that the note is printed once, although a run that replaces the
    // index looks twice.
    EXPECT_EQ(terminal.errorOutput, c.error);
    // The two are BOB and CAROL, and the total is the same with the note as without it.
    EXPECT_EQ(lines(terminal.output).back(), "    Total of 2 Users deleted...");
  }
}

}  // namespace
}  // namespace purge
