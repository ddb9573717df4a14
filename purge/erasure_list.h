// The erasure list ERASING.LST, beside USER.LST while a kill is being
// stored. A user's record whose changed bytes lie on two 4 KB pages of the
// file could reach the disk half changed at a power cut: the page with the
// deleted flag without the one with the name, say. The list, put on disk
// before USER.LST changes, names those users, so that the next run finishes
// the erasure of each one a cut left half done. It holds no personal data:
// for each user, the record number, the last-on date (to know it is the
// same caller) and a checksum of the bytes a kill changes (to see whether
// any of them changed).
//
//   offset  0  record number   32-bit unsigned
//   offset  4  last-on date    the record's 9 bytes at offset 128
//   offset 13  checksum        32-bit unsigned, of the bytes a kill changes
//                              as they were before it
#ifndef PURGE_ERASURE_LIST_H_
#define PURGE_ERASURE_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/board/board_files.h"

namespace purge {

using bbs::kErasureListFileName;
inline constexpr size_t kErasureEntrySize = 17;

struct ErasureEntry {
  uint32_t record = 0;
  std::array<uint8_t, 9> lastOn{};
  uint32_t checksum = 0;
};

// Whether the bytes of user `record` that a kill changes lie on more than
// one 4 KB page of USER.LST.
bool killSpansPages(uint32_t record);

// The entry for user `record`, whose bytes are `user` before the kill.
ErasureEntry erasureEntryFor(uint32_t record, const uint8_t* user);

// Whether `user`, the bytes of the record `entry` names as they are now, is
// that caller with an erasure begun and not finished by a cut: the same
// last-on date, and the deleted flag set or any byte a kill changes
// changed.
bool erasureCutShort(const ErasureEntry& entry, const uint8_t* user);

// The list's bytes for `entries`.
std::string erasureListContent(const std::vector<ErasureEntry>& entries);

// The entries of a list's bytes; a partial entry at the end is left out.
std::vector<ErasureEntry> decodeErasureList(std::string_view bytes);

}  // namespace purge

#endif  // PURGE_ERASURE_LIST_H_
