/*
 * Checks the stored form of name entries in both directions against bytes built separately by
 * rawNameEntry().
 */
#include "purge/name_entry.h"

#include <gtest/gtest.h>

#include "purge/testing/purge_records.h"

namespace purge {
namespace {

TEST(NameEntryTest, EncodesAtTheBoardOffsets) {
  uint8_t bytes[kNameEntrySize];
  // 300 is 1 * 256 + 44, so the number's two bytes differ and a swapped order would fail the
  // comparison.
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

}  // namespace
}  // namespace purge
