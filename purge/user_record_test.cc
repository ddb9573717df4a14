/*
 * Checks UserRecord against records built as raw strings. fromRaw() turns such a string into a
 * record, whose methods then decode or blank it. The kill tests compare whole records, so a stray
 * change outside the blanked fields shows too. Two tests write the field places out as numbers,
 * because purgedRecord() takes them from the same constants as the code it checks.
 */
#include "purge/user_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/board/testing/board_bytes.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

// `raw` must not be longer than a record, as std::copy does not check the array's end; after a
// shorter one the remaining bytes stay 0.
UserRecord fromRaw(const std::string& raw) {
  UserRecord record;
  std::copy(raw.begin(), raw.end(), record.bytes.begin());
  return record;
}

TEST(UserRecordTest, FieldsDecodeAtTheirOffsets) {
  // Flag 2 shows that the byte comes back as stored, not reduced to 0 or 1.
  const UserRecord record = fromRaw(
      purge::testing::rawUserRecord({"JOHN DOE", "12/28/92", 2, true}, 4));
  EXPECT_EQ(record.name(), "JOHN DOE");
  EXPECT_EQ(record.lastOnDate(), "12/28/92");
  EXPECT_EQ(record.deletedFlag(), 2);
  EXPECT_TRUE(record.exempt());
  EXPECT_FALSE(
      fromRaw(purge::testing::rawUserRecord({"A", "01/01/93", 0, false}, 4))
          .exempt());
}

TEST(UserRecordTest, OtherBitsOfTheExemptionSetDoNotExempt) {
  UserRecord record;
  record.bytes[376] = 0xFF;
  record.bytes[377] = 0xFF;
  // Element 23 is bit 7 (23 % 8) of byte 378 (376 + 23 / 8), so these three bytes turn on the
  // other 23 elements and leave it off.
  record.bytes[378] = 0x7F;
  EXPECT_FALSE(record.exempt());
  record.bytes[378] = 0x80;
  EXPECT_TRUE(record.exempt());
}

TEST(UserRecordTest, KillingChangesOnlyTheListedFields) {
  const std::string raw =
      purge::testing::rawUserRecord({"JOHN DOE", "12/28/92", 0, false}, 9);
  UserRecord record = fromRaw(raw);
  record.markDeleted();
  record.blankPersonalFields();
  EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.end()),
            testing::purgedRecord(raw, true));
}

// A caller's record with every text filled to its capacity, so that old
// text stands in every byte of every field.
TEST(UserRecordTest, KillingLeavesNoByteOfTheOldTexts) {
  struct Field {
    size_t offset;
    size_t capacity;
  };
  const Field fields[] = {{0, 36},   {37, 36},  {74, 20},  {95, 12},
                          {108, 8},  {139, 30}, {170, 30}, {201, 10},
                          {212, 30}, {243, 40}, {284, 40}, {325, 39}};
  std::string raw =
      purge::testing::rawUserRecord({"JOHN DOE", "12/28/92", 0, false}, 3);
  for (const Field& field : fields) {
    raw[field.offset] = static_cast<char>(field.capacity);
    for (size_t i = 1; i <= field.capacity; ++i) {
      // Capital letters only, from B at i = 1 through Z and round to A, so a byte left over can be
      // neither the space nor a zero.
      raw[field.offset + i] = static_cast<char>('A' + i % 26);
    }
  }
  raw[778] = 'x';
  raw[779] = 'y';
  for (const uint8_t damagedLength : {uint8_t{255}, uint8_t{0}}) {
    std::string before = raw;
    // 255 exceeds this field's capacity of 36, and 0 claims there is no text; in both cases
    // blanking has to go by the capacity, not the length.
    before[37] = static_cast<char>(damagedLength);
    UserRecord record = fromRaw(before);
    record.blankPersonalFields();
    const std::string after(record.bytes.begin(), record.bytes.end());

    std::string expected = before;
    for (const Field& field : fields) {
      SCOPED_TRACE("field at " + std::to_string(field.offset));
      EXPECT_EQ(after[field.offset], 1);
      EXPECT_EQ(after[field.offset + 1], ' ');
      for (size_t i = 2; i <= field.capacity; ++i) {
        EXPECT_EQ(after[field.offset + i], '\0') << "byte " << i;
      }
      // The loop above has checked these bytes; copying them over leaves the final comparison to
      // the bytes outside the fields.
      expected.replace(field.offset, field.capacity + 1,
                       after.substr(field.offset, field.capacity + 1));
    }
    EXPECT_EQ(after[778], '\0');
    EXPECT_EQ(after[779], '\0');
    expected[778] = '\0';
    expected[779] = '\0';
    // Every other byte, the last-on date and the flags among them, stays.
    EXPECT_EQ(after, expected);
    EXPECT_EQ(record.lastOnDate(), "12/28/92");
  }
}

// The one statement, apart from the code, of where the fields a kill
// changes lie: the purge's other tables of them and the test boards are
// made from kKilledFields.
TEST(UserRecordTest, TheFieldsAKillChangesLieWhereTheBoardKeepsThem) {
  const bbs::ByteRange expected[] = {
      {0, 37},    {37, 74},   {74, 95},   {95, 108},  {108, 117},
      {139, 170}, {170, 201}, {201, 212}, {212, 243}, {243, 284},
      {284, 325}, {325, 365}, {366, 367}, {778, 779}, {779, 780}};
  // Ends the test on a mismatch, before the loop could read past the shorter table.
  ASSERT_EQ(std::size(kKilledFields), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(kKilledFields[i].begin, expected[i].begin) << "field " << i;
    EXPECT_EQ(kKilledFields[i].end, expected[i].end) << "field " << i;
  }
  EXPECT_EQ(kKilledBytesEnd, 780u);
}

}  // namespace
}  // namespace purge
