// The name index NAMES.LST, which the board searches when a caller logs on
// by name: 39-byte name entries, the fixed entry ("SysOp", 0) first, then
// every active user in name order.
//
//   offset  0  name         text field of capacity 36
//   offset 37  user number  16-bit signed: the user's record in USER.LST
#ifndef PURGE_NAME_INDEX_H_
#define PURGE_NAME_INDEX_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/board/board_files.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace purge {

inline constexpr size_t kNameEntrySize = 39;
// The most users an index can number: its user numbers are 16-bit signed.
inline constexpr int kMostUsers = 32767;
using bbs::kNameIndexFileName;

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

// Puts `entries` in index order: ascending by the board's byte-by-byte
// comparison, equal names by user number.
void sortIndexEntries(std::vector<IndexEntry>& entries);

// The bytes of a NAMES.LST holding the fixed entry ("SysOp", 0), then
// `entries` as they are ordered.
std::string nameIndexContent(const std::vector<IndexEntry>& entries);

// How the name index and the active user count stand against USER.LST.
enum class IndexState {
  kMatches,     // both describe exactly the active users
  kIndexStale,  // NAMES.LST lists somebody it should not, or misses somebody
  kCountWrong,  // NAMES.LST is right but the count in STATUS.DAT is not
};

// Compares NAMES.LST in DOS directory `dataDirectory` (under the run's drive
// `root`) and `activeCount`, the count stored in STATUS.DAT, with `active`,
// the users not deleted, by ascending user number. The index matches when
// it holds the entry ("SysOp", 0) first and then every active user once,
// under the user's own name, in any order: the board's own rebuild may
// order equal names differently. Nothing is written. A missing NAMES.LST
// is stale; one that may not even be read is taken to match, and the count
// is still checked against `active`.
IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<IndexEntry>& active,
                          int16_t activeCount);

}  // namespace purge

#endif  // PURGE_NAME_INDEX_H_
