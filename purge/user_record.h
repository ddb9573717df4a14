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
#ifndef PURGE_USER_RECORD_H_
#define PURGE_USER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace purge {

inline constexpr size_t kUserRecordSize = 893;
inline constexpr char kUserFileName[] = "USER.LST";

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
  static constexpr TextFieldPlace kPersonalTexts[] = {
      {37, 36},  {74, 20},  {95, 12},  {108, 8},  {139, 30}, {170, 30},
      {201, 10}, {212, 30}, {243, 40}, {284, 40}, {325, 39}};
  static constexpr size_t kPersonalBytes[] = {778, 779};

  std::array<uint8_t, kUserRecordSize> bytes{};

  std::string name() const;
  std::string lastOnDate() const;
  uint8_t deletedFlag() const { return bytes[kDeletedFlagOffset]; }
  // Whether element 23 of the exemption set is on.
  bool exempt() const;

  // Whether every field a kill blanks holds what blankPersonalFields()
  // leaves there.
  bool blanked() const;

  void markDeleted() { bytes[kDeletedFlagOffset] = 1; }
  // Kill mode: the name and every personal text become " " followed by
  // zero bytes up to the field's capacity, and the personal bytes 0, so
  // that no byte of the old texts remains in the record.
  void blankPersonalFields();
};

}  // namespace purge

#endif  // PURGE_USER_RECORD_H_
