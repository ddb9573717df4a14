#include "purge/name_index.h"

#include <gtest/gtest.h>

#include "common/host/testing/memory_env.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

TEST(NameEntryTest, EncodesAtTheBoardOffsets) {
  uint8_t bytes[kNameEntrySize];
  encodeNameEntry(NameEntry{"ALICE", 300}, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), kNameEntrySize),
            testing::rawNameEntry("ALICE", 300));
  const std::string raw = testing::rawNameEntry("SysOp", 0);
  EXPECT_EQ(decodeNameEntry(reinterpret_cast<const uint8_t*>(raw.data())),
            (NameEntry{"SysOp", 0}));
  const std::string top = testing::rawNameEntry("ZED", 32767);
  EXPECT_EQ(
      decodeNameEntry(reinterpret_cast<const uint8_t*>(top.data())).userNumber,
      32767);
}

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

// The user name field of a record: a length byte, then the characters.
IndexEntry activeUser(const std::string& name, int16_t userNumber) {
  std::string field(37, '\0');
  field[0] = static_cast<char>(name.size());
  field.replace(1, name.size(), name);
  return indexEntryFor(reinterpret_cast<const uint8_t*>(field.data()),
                       userNumber);
}

// An index that may not even be read is left as it is, but the count beside
// it still has to be right.
TEST(NameIndexCheckTest, AnUnreadableIndexStillHasItsCountChecked) {
  bbs::testing::MemoryEnv env("/board");
  env.makeDirectories(env.pathOf("NAMES.LST"));  // a folder: access denied
  const std::vector<IndexEntry> active = {activeUser("ALICE", 1),
                                          activeUser("BOB", 3)};
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 2), IndexState::kMatches);
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 3), IndexState::kCountWrong);
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 0), IndexState::kCountWrong);
}

}  // namespace
}  // namespace purge
