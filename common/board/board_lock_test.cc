/*
 * Runs lockBoardFile() against a lock that is already held, once for each pairing of shared and
 * exclusive. The first lock is taken through the default Env and the second is asked for through a
 * FakeEnv, whose pausedMicroseconds shows how long the call waited.
 */
#include "common/board/board_lock.h"

#include <gtest/gtest.h>

#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

// Another run holding the board: a run that wants it waits a minute for it
// and stops with nothing changed; a preview's shared lock goes with another
// preview's.
TEST(BoardLockTest, ARunWaitsForAnotherThenStopsWithNothingChanged) {
  struct Case {
    LockMode held;
    LockMode asked;
    bool busy;
  };
  const Case cases[] = {
      {LockMode::kExclusive, LockMode::kExclusive, true},
      {LockMode::kExclusive, LockMode::kShared, true},
      {LockMode::kShared, LockMode::kExclusive, true},
      {LockMode::kShared, LockMode::kShared, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held == LockMode::kShared ? "shared" : "sole") +
                 " lock held, " +
                 (c.asked == LockMode::kShared ? "shared" : "sole") +
                 " lock asked");
    testing::ScratchDirectory board;
    testing::writeFile(board / "USER.LST", "users");
    testing::FakeEnv env{board.path()};
    // The owner of the first lock stays in scope to the end of the loop body, past the second
    // request.
    std::unique_ptr<BoardLock> other;
    ASSERT_TRUE(
        Env::Default()->tryLock(board / "USER.LST", c.held, &other).ok());
    std::unique_ptr<BoardLock> lock;
    const Outcome outcome =
        lockBoardFile(env, board / "USER.LST", "USER.LST", c.asked, &lock);
    if (c.busy) {
      EXPECT_EQ(outcome.errorNumber(), kBoardBusy);
      EXPECT_EQ(outcome.location(), "lock USER.LST");
      EXPECT_EQ(outcome.explanation(),
                "Another run is working on this board; nothing was changed.");
      // 60'000'000 microseconds are the full minute; a lower bound lets the last pause run past
      // it.
      EXPECT_GE(env.pausedMicroseconds, 60'000'000);
      EXPECT_EQ(lock, nullptr);
    } else {
      EXPECT_TRUE(outcome.ok()) << outcome.message();
      EXPECT_NE(lock, nullptr);
      EXPECT_EQ(env.pausedMicroseconds, 0);
    }
    // Checked in both outcomes: asking for the lock, granted or not, must leave the file's bytes
    // alone.
    EXPECT_EQ(testing::readFile(board / "USER.LST"), "users");
  }
}

}  // namespace
}  // namespace bbs
