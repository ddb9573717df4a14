#include "purge/index_order.h"

#include <gtest/gtest.h>

namespace purge {
namespace {

std::vector<NameEntry> sorted(std::vector<NameEntry> entries) {
  sortIntoIndexOrder(entries);
  return entries;
}

TEST(NameIndexOrderTest, EveryNameOnceInBoardOrderWithTiesInRecordOrder) {
  EXPECT_EQ(sorted({{"CAROL", 1}, {"ALICE", 2}, {"BOB", 4}}),
            (std::vector<NameEntry>{{"ALICE", 2}, {"BOB", 4}, {"CAROL", 1}}));
  EXPECT_EQ(sorted({{"ALICE", 1}, {"ALICE", 2}, {"ALICE", 3}}),
            (std::vector<NameEntry>{{"ALICE", 1}, {"ALICE", 2}, {"ALICE", 3}}));
  // Digits, lower case and high CP437 characters are indexed too, in byte
  // order; a proper prefix comes first.
  EXPECT_EQ(sorted({{"bob", 1},
                    {"\x8E"
                     "DAM",
                     2},
                    {"2LEGIT", 3},
                    {"AL", 4},
                    {"ALAN", 5},
                    {"ZZZZZZZZZZZZZZZZZZZZZZZZZ", 6}}),
            (std::vector<NameEntry>{{"2LEGIT", 3},
                                    {"AL", 4},
                                    {"ALAN", 5},
                                    {"ZZZZZZZZZZZZZZZZZZZZZZZZZ", 6},
                                    {"bob", 1},
                                    {"\x8E"
                                     "DAM",
                                     2}}));
  EXPECT_EQ(sorted({}), std::vector<NameEntry>{});
}

}  // namespace
}  // namespace purge
