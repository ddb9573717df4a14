// The user record: one 893-byte record of USER.LST, the board's user file.
// Record 0 is never a caller; user j is record j. The purge uses the fields
// below and carries every other byte unchanged.
//
//   offset   0  user name        text field of capacity 36
//   offset 128  last-on date     text field, MM/DD/YY
//   offset 366  deleted flag     byte, 0 = active, 1 = deleted
//   offset 376  exemption set    24 bits; element 23 (byte 378, bit 0x80)
//                                keeps the user from being purged
//   personal texts, erased with the name when an account is killed:
//     37 (36), 74 (20), 95 (12), 108 (8), 139 (30), 170 (30), 201 (10),
//     212 (30), 243 (40), 284 (40), 325 (39)   offset (capacity)
//   personal bytes 778 and 779, set to 0 when an account is killed
//
// Every other statement of these places (the bytes a kill changes, the
// bytes a removal looks at, the sectors a kill reaches) is derived from the
// constants below.
#ifndef PURGE_USER_RECORD_H_
#define PURGE_USER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/board/board_files.h"
#include "common/board/text_field.h"
#include "common/host/env.h"

namespace purge {

using bbs::kUserFileName;
inline constexpr size_t kUserRecordSize = 893;

struct TextFieldPlace {
  size_t offset;
  int capacity;
};

struct UserRecord {
  static constexpr TextFieldPlace kName{0, 36};
  static constexpr TextFieldPlace kLastOnDate{128, 8};
  static constexpr size_t kDeletedFlagOffset = 366;
  static constexpr size_t kExemptionSetOffset = 376;
  static constexpr int kPurgeExemption = 23;
  // The byte of the exemption set that holds element kPurgeExemption, and
  // its bit there.
  static constexpr size_t kPurgeExemptionByte =
      kExemptionSetOffset + kPurgeExemption / 8;
  static constexpr uint8_t kPurgeExemptionBit = 1u << (kPurgeExemption % 8);
  static constexpr TextFieldPlace kPersonalTexts[] = {
      {37, 36},  {74, 20},  {95, 12},  {108, 8},  {139, 30}, {170, 30},
      {201, 10}, {212, 30}, {243, 40}, {284, 40}, {325, 39}};
  static constexpr size_t kPersonalBytes[] = {778, 779};

  std::array<uint8_t, kUserRecordSize> bytes{};

  std::string name() const;
  std::string lastOnDate() const;
  uint8_t deletedFlag() const { return bytes[kDeletedFlagOffset]; }
  // Whether element 23 of the exemption set is on.
  bool exempt() const { return exemptAt(bytes.data()); }
  // The same of the user record at `record`, where it lies.
  static bool exemptAt(const uint8_t* record) {
    return (record[kPurgeExemptionByte] & kPurgeExemptionBit) != 0;
  }

  // Whether every field a kill blanks holds what blankPersonalFields()
  // leaves there.
  bool blanked() const;

  void markDeleted() { bytes[kDeletedFlagOffset] = 1; }
  // Kill mode: the name and every personal text become " " followed by
  // zero bytes up to the field's capacity, and the personal bytes 0, so
  // that no byte of the old texts remains in the record.
  void blankPersonalFields();
};

// The characters of the text field at `place` of the user record at
// `record`, where they lie: a damaged length larger than the capacity gives
// the whole capacity.
inline std::string_view textAt(const uint8_t* record, TextFieldPlace place) {
  return bbs::textFieldCharacters(record + place.offset, place.capacity);
}

// The bytes of a record that the text field at `place` fills: its length
// byte and its capacity.
constexpr bbs::ByteRange bytesOf(TextFieldPlace place) {
  return {place.offset, place.offset + static_cast<size_t>(place.capacity) + 1};
}

// The texts a kill blanks: the name, then the personal texts, ascending.
inline constexpr auto kKilledTexts = [] {
  std::array<TextFieldPlace, 1 + std::size(UserRecord::kPersonalTexts)> texts{};
  texts[0] = UserRecord::kName;
  for (size_t i = 0; i < std::size(UserRecord::kPersonalTexts); ++i) {
    texts[1 + i] = UserRecord::kPersonalTexts[i];
  }
  return texts;
}();

// Every field a kill changes, ascending and apart: the texts it blanks, the
// deleted flag and the personal bytes.
inline constexpr auto kKilledFields = [] {
  std::array<bbs::ByteRange, std::size(kKilledTexts) + 1 +
                                 std::size(UserRecord::kPersonalBytes)>
      fields{};
  size_t count = 0;
  for (const TextFieldPlace& place : kKilledTexts) {
    fields[count++] = bytesOf(place);
  }
  fields[count++] = {UserRecord::kDeletedFlagOffset,
                     UserRecord::kDeletedFlagOffset + 1};
  for (const size_t offset : UserRecord::kPersonalBytes) {
    fields[count++] = {offset, offset + 1};
  }
  return fields;
}();

static_assert(
    [] {
      for (size_t i = 1; i < std::size(kKilledFields); ++i) {
        if (kKilledFields[i].begin < kKilledFields[i - 1].end) return false;
      }
      return kKilledFields.back().end <= kUserRecordSize;
    }(),
    "the fields a kill changes are listed ascending, apart, in the record");

// One past the last byte of a record that a kill changes.
inline constexpr size_t kKilledBytesEnd = kKilledFields.back().end;

}  // namespace purge

#endif  // PURGE_USER_RECORD_H_
