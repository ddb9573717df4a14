// The entries of the name index NAMES.LST, which the board searches when a
// caller logs on by name: 39-byte name entries, the fixed entry ("SysOp", 0)
// first, then every active user in name order.
//
//   offset  0  name         text field of capacity 36
//   offset 37  user number  16-bit signed: the user's record in USER.LST
#ifndef PURGE_NAME_ENTRY_H_
#define PURGE_NAME_ENTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace purge {

inline constexpr size_t kNameEntrySize = 39;
// The most users an index can number: its user numbers are 16-bit signed.
inline constexpr int kMostUsers = 32767;
inline constexpr char kNameIndexFileName[] = "NAMES.LST";

struct NameEntry {
  static constexpr int kNameCapacity = 36;
  static constexpr size_t kUserNumberOffset = 37;

  std::string name;
  int16_t userNumber = 0;

  bool operator==(const NameEntry&) const = default;
};

// The entry stored at `bytes` (kNameEntrySize bytes).
NameEntry decodeNameEntry(const uint8_t* bytes);
// Stores `entry` at `bytes`, the name cut to 36 characters; the bytes after
// the name are zero.
void encodeNameEntry(const NameEntry& entry, uint8_t* bytes);

// A name entry as NAMES.LST stores it, built straight from a user record's
// bytes, so that a whole board's index is sorted and written without a
// string per user.
struct IndexEntry {
  std::array<uint8_t, kNameEntrySize> bytes{};

  // The name's characters (at most 36).
  std::string_view name() const;
  int16_t userNumber() const;
};

// The entry for the user name stored at `nameField` (a text field of
// capacity 36) and `userNumber`; the bytes after the name are zero.
IndexEntry indexEntryFor(const uint8_t* nameField, int16_t userNumber);

}  // namespace purge

#endif  // PURGE_NAME_ENTRY_H_
