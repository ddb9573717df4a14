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
#include <functional>
#include <string>
#include <vector>

#include "common/dos_path.h"
#include "common/env.h"
#include "common/outcome.h"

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

// How the name index and the active user count stand against USER.LST.
enum class IndexState {
  kMatches,     // both describe exactly the active users
  kIndexStale,  // NAMES.LST lists somebody it should not, or misses somebody
  kCountWrong,  // NAMES.LST is right but the count in STATUS.DAT is not
};

// Compares NAMES.LST in DOS directory `dataDirectory` (under the run's drive
// `root`) and `activeCount`, the count stored in STATUS.DAT, with `active`,
// the users not deleted (name and record number). The index matches when
// it holds the entry ("SysOp", 0) first and then every active user once,
// under the user's own name, in any order: the board's own rebuild may
// order equal names differently. Nothing is written. A missing NAMES.LST
// is stale; one that may not even be read is taken to match.
IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<NameEntry>& active,
                          int16_t activeCount);

// The steps of a rebuild, for the screen to show as they begin.
enum class RebuildStep {
  kReading,   // reading USER.LST
  kSorting,   // sorting the active users into index order
  kCompiled,  // the new index and count are in place
};

// Rebuilds NAMES.LST and the active user count in STATUS.DAT from the user
// file, after a scan removed somebody or found them stale, calling
// `progress` as each step begins. Both files are replaced whole,
// STATUS.DAT first; a failure leaves the old ones as they were. A failed
// outcome is a run-time stop.
bbs::Outcome rebuildNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                              const std::function<void(RebuildStep)>& progress);

}  // namespace purge

#endif  // PURGE_NAME_INDEX_H_
