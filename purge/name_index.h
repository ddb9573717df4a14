// The name index NAMES.LST, which the board searches when a caller logs on
// by name: 39-byte name entries, the fixed entry ("SysOp", 0) first, then
// every active user in name order.
//
//   offset  0  name         text field of capacity 36
//   offset 37  user number  16-bit signed: the user's record in USER.LST
#ifndef PURGE_NAME_INDEX_H_
#define PURGE_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/outcome.h"
#include "purge/console.h"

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

// Puts `entries` in index order: ascending by the board's byte-by-byte
// comparison, equal names in the order given.
void sortIntoIndexOrder(std::vector<NameEntry>& entries);

// Rebuilds NAMES.LST and the active user count in STATUS.DAT from the user
// file, after a scan removed somebody. Both files are replaced whole,
// STATUS.DAT first; a failure leaves the old ones as they were. A failed
// outcome is a run-time stop.
bbs::Outcome rebuildNameIndex(bbs::Env& env, Console& console);

}  // namespace purge

#endif  // PURGE_NAME_INDEX_H_
