#include "common/board/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace bbs
