#include "purge/erasure_list.h"

#include <algorithm>
#include <cstring>

#include "common/board/coding.h"

namespace purge {

namespace {

constexpr uint64_t kSectorSize = kErasureSectorSize;
constexpr size_t kMarkSize = sizeof(kErasureListMark) - 1;
static_assert(kMarkSize == 16);

// The headerless form's checksum: FNV-1a, a byte at a time.
constexpr uint32_t kByteChecksumStart = 2166136261u;

uint32_t addBytes(uint32_t sum, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) sum = (sum ^ bytes[i]) * 16777619u;
  return sum;
}

// The list's own checksums: FNV-1a's 64-bit prime, eight bytes (a
// little-endian word) at a time, then a byte at a time; folded to 32 bits.
constexpr uint64_t kWordChecksumStart = 14695981039346656037ull;
constexpr uint64_t kWordPrime = 1099511628211ull;

uint64_t addWords(uint64_t sum, const uint8_t* bytes, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word = 0;
    for (size_t k = 8; k-- > 0;) word = word << 8 | bytes[i + k];
    sum = (sum ^ word) * kWordPrime;
  }
  for (; i < length; ++i) sum = (sum ^ bytes[i]) * kWordPrime;
  return sum;
}

uint32_t folded(uint64_t sum) { return static_cast<uint32_t>(sum ^ sum >> 32); }

// Calls `visit` with each stretch [begin, end) of a user record that a kill
// changes, in ascending order as the headerless list's checksum takes them:
// the name, the personal texts, the deleted flag, the personal bytes.
template <typename Visit>
void forEachKilledStretch(Visit visit) {
  for (const bbs::ByteRange& field : kKilledFields) {
    visit(field.begin, field.end);
  }
}

// Calls `visit` with each piece [begin, end) of the stretches a kill
// changes of user `record`, split at the file's sector edges, and the
// sector (of the record's, counted from 0) it lies on.
template <typename Visit>
void forEachKilledPiece(uint32_t record, Visit visit) {
  const size_t firstEdge = static_cast<size_t>(
      kSectorSize - uint64_t{record} * kUserRecordSize % kSectorSize);
  constexpr size_t sectorSize = static_cast<size_t>(kSectorSize);
  forEachKilledStretch([&](size_t begin, size_t end) {
    for (size_t at = begin; at < end;) {
      const size_t sector =
          at < firstEdge ? 0 : 1 + (at - firstEdge) / sectorSize;
      const size_t stop = std::min(end, firstEdge + sector * sectorSize);
      visit(at, stop, sector);
      at = stop;
    }
  });
}

std::array<uint32_t, kErasureSectors> sectorChecksums(uint32_t record,
                                                      const uint8_t* user) {
  std::array<uint64_t, kErasureSectors> sums;
  sums.fill(kWordChecksumStart);
  std::array<bool, kErasureSectors> reached{};
  forEachKilledPiece(record, [&](size_t begin, size_t end, size_t sector) {
    sums[sector] = addWords(sums[sector], user + begin, end - begin);
    reached[sector] = true;
  });
  std::array<uint32_t, kErasureSectors> checksums{};
  for (size_t sector = 0; sector < kErasureSectors; ++sector) {
    if (reached[sector]) checksums[sector] = folded(sums[sector]);
  }
  return checksums;
}

uint32_t wholeChecksum(const uint8_t* user) {
  uint32_t sum = kByteChecksumStart;
  forEachKilledStretch([&](size_t begin, size_t end) {
    sum = addBytes(sum, user + begin, end - begin);
  });
  return sum;
}

// The checksum in a list's header, of its count and entries.
uint32_t listChecksum(const uint8_t* list, size_t size) {
  return folded(addWords(addWords(kWordChecksumStart, list + kMarkSize, 4),
                         list + kErasureListHeaderSize,
                         size - kErasureListHeaderSize));
}

bool sameLastOn(const ErasureEntry& entry, const uint8_t* user) {
  return std::equal(entry.lastOn.begin(), entry.lastOn.end(),
                    user + UserRecord::kLastOnDate.offset);
}

ErasureEntry decodeEntry(const uint8_t* at, bool headerless) {
  ErasureEntry entry;
  entry.record = bbs::decodeUint32(at);
  std::copy_n(at + 4, entry.lastOn.size(), entry.lastOn.begin());
  entry.headerless = headerless;
  if (headerless) {
    entry.wholeChecksum = bbs::decodeUint32(at + 13);
  } else {
    for (size_t sector = 0; sector < kErasureSectors; ++sector) {
      entry.sectorChecksums[sector] = bbs::decodeUint32(at + 13 + 4 * sector);
    }
  }
  return entry;
}

// Whether `entries`, as read, are what a list names: users 1 to
// `userCount` - 1, ascending, each date a text of at most 8 characters.
bool namesUsers(const std::vector<ErasureEntry>& entries, uint64_t userCount) {
  uint32_t last = 0;
  for (const ErasureEntry& entry : entries) {
    if (entry.record <= last || entry.record >= userCount ||
        entry.lastOn[0] > UserRecord::kLastOnDate.capacity) {
      return false;
    }
    last = entry.record;
  }
  return true;
}

ErasureList decodeHeaderless(std::string_view bytes, uint64_t userCount) {
  ErasureList list;
  if (bytes.empty() || bytes.size() % kHeaderlessErasureEntrySize != 0) {
    return list;
  }
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size(); i += kHeaderlessErasureEntrySize) {
    list.entries.push_back(decodeEntry(at + i, true));
  }
  if (!namesUsers(list.entries, userCount)) {
    list.entries.clear();
    return list;
  }
  list.form = ErasureListForm::kHeaderless;
  return list;
}

}  // namespace

ErasureEntry erasureEntryFor(uint32_t record, const uint8_t* user) {
  ErasureEntry entry;
  entry.record = record;
  std::copy_n(user + UserRecord::kLastOnDate.offset, entry.lastOn.size(),
              entry.lastOn.begin());
  entry.sectorChecksums = sectorChecksums(record, user);
  return entry;
}

bool erasureCutShort(const ErasureEntry& entry, const uint8_t* user) {
  if (!sameLastOn(entry, user)) return false;
  if (entry.headerless) {
    return user[UserRecord::kDeletedFlagOffset] == 1 ||
           wholeChecksum(user) != entry.wholeChecksum;
  }
  // What a kill leaves, to compare each sector with.
  UserRecord killed;
  std::copy_n(user, killed.bytes.size(), killed.bytes.begin());
  killed.blankPersonalFields();
  killed.markDeleted();
  std::array<bool, kErasureSectors> erased;
  erased.fill(true);
  forEachKilledPiece(entry.record, [&](size_t begin, size_t end,
                                       size_t sector) {
    if (!std::equal(user + begin, user + end, killed.bytes.begin() + begin)) {
      erased[sector] = false;
    }
  });
  const std::array<uint32_t, kErasureSectors> now =
      sectorChecksums(entry.record, user);
  bool begun = false;
  for (size_t sector = 0; sector < kErasureSectors; ++sector) {
    if (now[sector] == entry.sectorChecksums[sector]) continue;
    // Changed: only the kill may have changed it.
    if (!erased[sector]) return false;
    begun = true;
  }
  return begun;
}

std::string erasureListContent(const std::vector<ErasureEntry>& entries) {
  std::string content(
      kErasureListHeaderSize + entries.size() * kErasureEntrySize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(content.data());
  std::memcpy(bytes, kErasureListMark, kMarkSize);
  bbs::encodeUint32(bytes + kMarkSize, static_cast<uint32_t>(entries.size()));
  uint8_t* at = bytes + kErasureListHeaderSize;
  for (const ErasureEntry& entry : entries) {
    bbs::encodeUint32(at, entry.record);
    std::copy(entry.lastOn.begin(), entry.lastOn.end(), at + 4);
    for (size_t sector = 0; sector < kErasureSectors; ++sector) {
      bbs::encodeUint32(at + 13 + 4 * sector, entry.sectorChecksums[sector]);
    }
    at += kErasureEntrySize;
  }
  bbs::encodeUint32(bytes + kMarkSize + 4, listChecksum(bytes, content.size()));
  return content;
}

ErasureList decodeErasureList(std::string_view bytes, uint64_t userCount) {
  if (bytes.size() < kMarkSize ||
      bytes.substr(0, kMarkSize) != std::string_view(kErasureListMark)) {
    return decodeHeaderless(bytes, userCount);
  }
  ErasureList list;
  list.form = ErasureListForm::kDamaged;
  if (bytes.size() < kErasureListHeaderSize) return list;
  const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t count = bbs::decodeUint32(header + kMarkSize);
  const size_t entryBytes = bytes.size() - kErasureListHeaderSize;
  if (entryBytes % kErasureEntrySize != 0 ||
      entryBytes / kErasureEntrySize != count) {
    return list;
  }
  if (listChecksum(header, bytes.size()) !=
      bbs::decodeUint32(header + kMarkSize + 4)) {
    return list;
  }
  for (size_t i = 0; i < entryBytes; i += kErasureEntrySize) {
    list.entries.push_back(
        decodeEntry(header + kErasureListHeaderSize + i, false));
  }
  // Users past the end of a USER.LST shortened since are gone.
  if (!namesUsers(list.entries, UINT64_MAX)) {
    list.entries.clear();
    return list;
  }
  std::erase_if(list.entries, [userCount](const ErasureEntry& entry) {
    return entry.record >= userCount;
  });
  list.form = ErasureListForm::kWhole;
  return list;
}

uint64_t largestErasureList(uint64_t userCount) {
  return std::max(kErasureListHeaderSize + userCount * kErasureEntrySize,
                  userCount * kHeaderlessErasureEntrySize);
}

}  // namespace purge
