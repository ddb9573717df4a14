#include "common/outcome.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

// A reason found below the run reads as a stop that changed nothing, moved
// to another location or not, until the run says what it changed; success
// takes no reason.
TEST(OutcomeTest, AReasonSaysNothingWasChangedUntilTheRunSaysOtherwise) {
  const Outcome found = Outcome::Stop(kAccessDenied, "write NAMES.LST")
                            .withReason(
                                "NAMES.LST cannot be replaced "
                                "(read-only)");
  EXPECT_EQ(found.explanation(),
            "NAMES.LST cannot be replaced (read-only); nothing was changed.");
  EXPECT_EQ(found.reason(), "NAMES.LST cannot be replaced (read-only)");
  const Outcome moved = found.at("commit NAMES.LST");
  EXPECT_EQ(moved.location(), "commit NAMES.LST");
  EXPECT_EQ(moved.explanation(), found.explanation());
  EXPECT_EQ(moved.reason(), found.reason());
  const Outcome said =
      moved.explained("USER.LST has been purged; " + moved.reason() +
                      "; the next run rebuilds it.");
  EXPECT_EQ(said.explanation(),
            "USER.LST has been purged; NAMES.LST cannot be replaced "
            "(read-only); the next run rebuilds it.");
  EXPECT_EQ(said.reason(), "");
  EXPECT_EQ(said.errorNumber(), kAccessDenied);

  const Outcome success = Outcome().withReason("no matter");
  EXPECT_TRUE(success.ok());
  EXPECT_EQ(success.explanation(), "");
  EXPECT_EQ(success.reason(), "");
}

}  // namespace
}  // namespace bbs
