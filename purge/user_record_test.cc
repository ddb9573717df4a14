#include "purge/user_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/testing/board_files.h"
#include "purge/testing/board_fixture.h"

namespace purge {
namespace {

UserRecord fromRaw(const std::string& raw) {
  UserRecord record;
  std::copy(raw.begin(), raw.end(), record.bytes.begin());
  return record;
}

TEST(UserRecordTest, FieldsDecodeAtTheirOffsets) {
  const UserRecord record = fromRaw(
      bbs::testing::rawUserRecord({"JOHN DOE", "12/28/92", 2, true}, 4));
  EXPECT_EQ(record.name(), "JOHN DOE");
  EXPECT_EQ(record.lastOnDate(), "12/28/92");
  EXPECT_EQ(record.deletedFlag(), 2);
  EXPECT_TRUE(record.exempt());
  EXPECT_FALSE(
      fromRaw(bbs::testing::rawUserRecord({"A", "01/01/93", 0, false}, 4))
          .exempt());
}

TEST(UserRecordTest, OtherBitsOfTheExemptionSetDoNotExempt) {
  UserRecord record;
  record.bytes[376] = 0xFF;
  record.bytes[377] = 0xFF;
  record.bytes[378] = 0x7F;
  EXPECT_FALSE(record.exempt());
  record.bytes[378] = 0x80;
  EXPECT_TRUE(record.exempt());
}

TEST(UserRecordTest, KillingChangesOnlyTheListedFields) {
  const std::string raw =
      bbs::testing::rawUserRecord({"JOHN DOE", "12/28/92", 0, false}, 9);
  UserRecord record = fromRaw(raw);
  record.markDeleted();
  record.blankPersonalFields();
  EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.end()),
            testing::purgedRecord(raw, true));
}

}  // namespace
}  // namespace purge
