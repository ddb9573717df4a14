// The erasure list ERASING.LST, beside USER.LST while a kill is being
// stored. The bytes of a killed user's record reach the disk a 512-byte
// sector at a time, in any order, until they are flushed: a power cut can
// keep the sector with the deleted flag without the one with the name, say.
// The list, put on disk before USER.LST changes, names every user the kill
// erases, so that the next run finishes each erasure a cut left half done.
// The records themselves carry no mark: whatever bytes a caller's record
// holds, only the list says that an erasure began. It holds no personal
// data:
//
//   offset  0  mark            "VACATER ERASING" and 0x1A, 16 bytes
//   offset 16  entry count     32-bit unsigned
//   offset 20  checksum        32-bit unsigned, of the count's 4 bytes and
//                              then every entry's bytes
//   offset 24  the entries, 25 bytes each, by ascending record number:
//     offset  0  record number   32-bit unsigned
//     offset  4  last-on date    the record's 9 bytes at offset 128 (to know
//                                it is the same caller)
//     offset 13  three checksums 32-bit unsigned each, of the bytes a kill
//                                changes on each 512-byte sector of USER.LST
//                                the record's changed bytes lie on, first
//                                sector first, as they were before the kill
//                                (0 for a sector they do not reach)
//
// Each checksum starts at 14695981039346656037 and takes its bytes a field
// (or a piece of a field within one sector) at a time: each whole 8 bytes
// as a little-endian word w, sum = (sum xor w) * 1099511628211 mod 2^64,
// then each byte left the same way; it is stored as the low 32 bits of
// sum xor (sum >> 32).
//
// The headerless form of earlier versions is still read, so that an
// upgrade strands no erasure: entries of 17 bytes by ascending record
// number, each the record number, the last-on date and one FNV-1a of all
// the bytes a kill changes.
#ifndef PURGE_ERASURE_LIST_H_
#define PURGE_ERASURE_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/board/board_files.h"
#include "purge/user_record.h"

namespace purge {

using bbs::kErasureListFileName;
inline constexpr char kErasureListMark[] = "VACATER ERASING\x1A";
inline constexpr size_t kErasureListHeaderSize = 24;
inline constexpr size_t kErasureEntrySize = 25;
inline constexpr size_t kHeaderlessErasureEntrySize = 17;
// The sectors of USER.LST that a kill writes to.
inline constexpr size_t kErasureSectorSize = 512;
// The most sectors the bytes a kill changes can lie on, wherever the record
// starts: a stretch of n bytes reaches (n - 2) / 512 + 2 of them at most.
inline constexpr size_t kErasureSectors =
    (kKilledBytesEnd - kKilledFields.front().begin - 2) / kErasureSectorSize +
    2;
static_assert(kErasureSectors == 3, "the list's entries keep three checksums");

struct ErasureEntry {
  uint32_t record = 0;
  std::array<uint8_t, 9> lastOn{};
  // One per sector, as the list's own form keeps them.
  std::array<uint32_t, kErasureSectors> sectorChecksums{};
  // Read from a headerless list: `wholeChecksum` is all there is.
  bool headerless = false;
  uint32_t wholeChecksum = 0;

  bool operator==(const ErasureEntry&) const = default;
};

// The entry for user `record`, whose bytes are `user` before the kill.
ErasureEntry erasureEntryFor(uint32_t record, const uint8_t* user);

// Whether `user`, the bytes of the record `entry` names as they are now, is
// that caller with the erasure the entry describes begun and not finished:
// the same last-on date, and on each sector either the bytes the entry's
// checksum describes or those a kill leaves, the latter on at least one
// where they differ from the former. For a headerless entry: the same
// last-on date, and the deleted flag set or any byte a kill changes
// changed.
bool erasureCutShort(const ErasureEntry& entry, const uint8_t* user);

// The list's bytes for `entries` (by ascending record number).
std::string erasureListContent(const std::vector<ErasureEntry>& entries);

// What a file named ERASING.LST turned out to be.
enum class ErasureListForm {
  kWhole,       // this program's list, its checksum right
  kDamaged,     // this program's mark, the rest not as written
  kHeaderless,  // a list of an earlier version
  kForeign,     // anything else: not this program's to touch
};

struct ErasureList {
  ErasureListForm form = ErasureListForm::kForeign;
  std::vector<ErasureEntry> entries;  // of a whole or headerless list
};

// The list that `bytes` hold, for a USER.LST of `userCount` records: a
// headerless list is taken for one only when it names users 1 to
// `userCount` - 1 in ascending order, each date a text of at most 8
// characters.
ErasureList decodeErasureList(std::string_view bytes, uint64_t userCount);

// The most bytes a list for `userCount` records can hold, either form.
uint64_t largestErasureList(uint64_t userCount);

}  // namespace purge

#endif  // PURGE_ERASURE_LIST_H_
