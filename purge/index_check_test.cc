#include "purge/index_check.h"

#include <gtest/gtest.h>

#include "common/host/testing/memory_env.h"

namespace purge {
namespace {

// The user name field of a record: a length byte, then the characters.
IndexEntry activeUser(const std::string& name, int16_t userNumber) {
  std::string field(37, '\0');
  field[0] = static_cast<char>(name.size());
  field.replace(1, name.size(), name);
  return indexEntryFor(reinterpret_cast<const uint8_t*>(field.data()),
                       userNumber);
}

// An index that may not even be read is never taken to match, whatever the
// count beside it: it is rebuilt.
TEST(NameIndexCheckTest, AnUnreadableIndexIsNeverTakenToMatch) {
  bbs::testing::MemoryEnv env("/board");
  env.makeDirectories(env.pathOf("NAMES.LST"));  // a folder: access denied
  const std::vector<IndexEntry> active = {activeUser("ALICE", 1),
                                          activeUser("BOB", 3)};
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 2), IndexState::kUnreadable);
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 3), IndexState::kUnreadable);
  EXPECT_EQ(checkNameIndex(env, {}, "", active, 0), IndexState::kUnreadable);
}

}  // namespace
}  // namespace purge
