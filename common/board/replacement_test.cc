#include "common/board/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/host/env_wrapper.h"
#include "common/host/testing/memory_env.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

struct RetryCase {
  const char* what;
  std::vector<Outcome> outcomes;  // what each attempt gives, the last again
  int expectedAttempts;
  int expectedError;
};

// Another run's new STATUS.DAT going into place leaves the file missing or
// locked for a moment; anything else is the answer at once.
TEST(RetryWhileBeingReplacedTest,
     OnlyAMomentarilyMissingOrLockedFileIsTriedAgain) {
  const std::vector<RetryCase> cases = {
      {"found at once", {Outcome()}, 1, 0},
      {"missing, then there",
       {Outcome::Stop(kFileNotFound, ""), Outcome::Stop(kAccessDenied, ""),
        Outcome()},
       3,
       0},
      {"missing for good",
       {Outcome::Stop(kFileNotFound, "")},
       20,
       kFileNotFound},
      {"a FIFO, which says why",
       {Outcome::Stop(kAccessDenied, "").explained("STATUS.DAT is a FIFO")},
       1,
       kAccessDenied},
      {"a folder missing",
       {Outcome::Stop(kPathNotFound, "")},
       1,
       kPathNotFound},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeEnv env(".");
    int attempts = 0;
    const Outcome outcome = retryWhileBeingReplaced(env, [&] {
      const size_t index =
          std::min(static_cast<size_t>(attempts), c.outcomes.size() - 1);
      ++attempts;
      return c.outcomes[index];
    });
    EXPECT_EQ(attempts, c.expectedAttempts);
    EXPECT_EQ(outcome.ok() ? 0 : outcome.errorNumber(), c.expectedError);
    EXPECT_EQ(env.pausedMicroseconds, (c.expectedAttempts - 1) * 25'000);
  }
}

class ReplacementTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory board;
  testing::FakeEnv env{board.path()};
};

TEST_F(ReplacementTest, NewContentAppearsWholeOnlyWhenPutInPlace) {
  testing::writeFile(board / "NAMES.LST", "old index");
  Replacement replacement(env);
  replacement.add(board / "NAMES.LST", "NAMES.LST", "abc");
  ASSERT_TRUE(replacement.check().ok());
  ASSERT_TRUE(replacement.prepare().ok());
  ASSERT_TRUE(replacement.flush().ok());
  EXPECT_EQ(testing::readFile(board / "NAMES.LST"), "old index");
  ASSERT_TRUE(replacement.commit().ok());
  EXPECT_EQ(replacement.placed(), 1u);
  EXPECT_EQ(replacement.failedFile(), nullptr);
  EXPECT_EQ(testing::readFile(board / "NAMES.LST"), "abc");
  // Once in place, it is done with.
  EXPECT_FALSE(replacement.commit().ok());
  EXPECT_EQ(testing::readFile(board / "NAMES.LST"), "abc");
  EXPECT_EQ(testing::directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

// A disk that cannot take the second file, whether found when its content
// is written beside or only when it is flushed, names that file, by its
// entry as well as in the stop, and leaves every old file whole with
// nothing beside.
TEST_F(ReplacementTest, FullDiskPuttingInPlaceLeavesEveryOldFileWhole) {
  for (const bool atFlush : {false, true}) {
    SCOPED_TRACE(atFlush ? "at the flush" : "writing beside");
    testing::writeFile(board / "STATUS.DAT", "old status");
    testing::writeFile(board / "NAMES.LST", "old index");
    Replacement replacement(env);
    replacement.add(board / "STATUS.DAT", "STATUS.DAT", "n");
    replacement.add(board / "NAMES.LST", "NAMES.LST", "n");
    env.failReplacementsFrom(1, atFlush);  // the second file does not fit
    Outcome outcome = replacement.check();
    if (outcome.ok()) outcome = replacement.prepare();
    if (outcome.ok()) outcome = replacement.commit();
    env.stopFailing();
    EXPECT_EQ(outcome.message(), "Runtime error 101 at write NAMES.LST.");
    ASSERT_NE(replacement.failedFile(), nullptr);
    EXPECT_EQ(replacement.failedFile()->fileName, "NAMES.LST");
    EXPECT_EQ(replacement.failedFile()->hostPath, board / "NAMES.LST");
    EXPECT_EQ(replacement.placed(), 0u);
    EXPECT_EQ(testing::readFile(board / "STATUS.DAT"), "old status");
    EXPECT_EQ(testing::readFile(board / "NAMES.LST"), "old index");
    EXPECT_EQ(testing::directoryNames(board.path()),
              (std::vector<std::string>{"NAMES.LST", "STATUS.DAT"}));
    // What could not be made ready is not put in place later.
    EXPECT_FALSE(replacement.commit().ok());
    EXPECT_EQ(testing::readFile(board / "NAMES.LST"), "old index");
  }
}

// A file that cannot be replaced is found before any is touched.
TEST_F(ReplacementTest, AFileThatCannotBeReplacedIsFoundBeforeAnyIsTouched) {
  testing::writeFile(board / "BULLET5.ANS", "old ansi");
  testing::makeDirectories(board / "BULLET5.MSG");
  Replacement replacement(env);
  replacement.add(board / "BULLET5.ANS", "BULLET5.ANS", "new ansi");
  replacement.add(board / "BULLET5.MSG", "BULLET5.MSG", "new plain");
  const Outcome outcome = replacement.check();
  EXPECT_EQ(outcome.message(), "Runtime error 005 at write BULLET5.MSG.");
  EXPECT_EQ(outcome.explanation(),
            "BULLET5.MSG cannot be replaced (a directory); nothing was "
            "changed.");
  ASSERT_NE(replacement.failedFile(), nullptr);
  EXPECT_EQ(replacement.failedFile()->fileName, "BULLET5.MSG");
  EXPECT_TRUE(env.events.empty());
  EXPECT_EQ(testing::readFile(board / "BULLET5.ANS"), "old ansi");
}

// A host in memory whose renames into `refusedTarget` fail, and that notes
// whether interrupts were held at each rename.
class RefusingEnv : public EnvWrapper {
 public:
  explicit RefusingEnv(testing::MemoryEnv* memory) : EnvWrapper(memory) {}
  std::string refusedTarget;
  bool held = false;
  std::vector<std::string> renames;  // each target, "held" when held
  void holdInterrupts(bool hold) override { held = hold; }
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override {
    renames.push_back(to + (held ? " held" : ""));
    if (to == refusedTarget) return Outcome::Stop(kAccessDenied, "");
    return EnvWrapper::renameFile(from, to, replaceExisting, refused);
  }
};

// Files go into place in the order added, with interrupts held; a stop at
// one leaves those before it new and those after it old, and names it.
TEST(ReplacementCommitTest, AStopAtOneFileLeavesThoseBeforeItInPlace) {
  testing::MemoryEnv memory("/board");
  for (const char* name : {"BULLET5.ANS", "BULLET5.MSG", "NAMES.LST"}) {
    memory.writeFile(memory.pathOf(name), std::string("old ") + name);
  }
  RefusingEnv env(&memory);
  env.refusedTarget = memory.pathOf("BULLET5.MSG");
  Replacement replacement(env);
  for (const char* name : {"BULLET5.ANS", "BULLET5.MSG", "NAMES.LST"}) {
    replacement.add(memory.pathOf(name), name, std::string("new ") + name);
  }
  ASSERT_TRUE(replacement.check().ok());
  ASSERT_TRUE(replacement.prepare().ok());
  const Outcome outcome = replacement.commit();
  EXPECT_EQ(outcome.message(), "Runtime error 005 at write BULLET5.MSG.");
  ASSERT_NE(replacement.failedFile(), nullptr);
  EXPECT_EQ(replacement.failedFile()->fileName, "BULLET5.MSG");
  EXPECT_EQ(replacement.placed(), 1u);
  EXPECT_FALSE(env.held);
  EXPECT_EQ(env.renames,
            (std::vector<std::string>{memory.pathOf("BULLET5.ANS") + " held",
                                      memory.pathOf("BULLET5.MSG") + " held"}));
  EXPECT_EQ(*memory.file(memory.pathOf("BULLET5.ANS")), "new BULLET5.ANS");
  EXPECT_EQ(*memory.file(memory.pathOf("BULLET5.MSG")), "old BULLET5.MSG");
  EXPECT_EQ(*memory.file(memory.pathOf("NAMES.LST")), "old NAMES.LST");
}

}  // namespace
}  // namespace bbs
