#include "purge/erasure_list.h"

#include <algorithm>
#include <cstring>

#include "common/board/coding.h"
#include "purge/user_record.h"

namespace purge {

namespace {

constexpr uint64_t kSectorSize = 512;
constexpr size_t kMarkSize = sizeof(kErasureListMark) - 1;
static_assert(kMarkSize == 16);

constexpr uint32_t kChecksumStart = 2166136261u;

// FNV-1a, one byte more.
uint32_t addToChecksum(uint32_t sum, uint8_t byte) {
  return (sum ^ byte) * 16777619u;
}

uint32_t checksumOf(uint32_t sum, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) sum = addToChecksum(sum, bytes[i]);
  return sum;
}

// Calls `visit` with the offset of each byte a kill changes, in the order
// the headerless list's checksum takes them: the name, the personal texts,
// the deleted flag, the personal bytes.
template <typename Visit>
void forEachKilledByte(Visit visit) {
  const auto visitText = [&](TextFieldPlace place) {
    for (size_t i = 0; i <= static_cast<size_t>(place.capacity); ++i) {
      visit(place.offset + i);
    }
  };
  visitText(UserRecord::kName);
  for (const TextFieldPlace& place : UserRecord::kPersonalTexts) {
    visitText(place);
  }
  visit(UserRecord::kDeletedFlagOffset);
  for (const size_t offset : UserRecord::kPersonalBytes) visit(offset);
}

// Which of the record's sectors byte `offset` of user `record` lies on.
size_t sectorOf(uint32_t record, size_t offset) {
  const uint64_t start = uint64_t{record} * kUserRecordSize;
  return static_cast<size_t>((start + offset) / kSectorSize -
                             start / kSectorSize);
}

std::array<uint32_t, kErasureSectors> sectorChecksums(uint32_t record,
                                                      const uint8_t* user) {
  std::array<uint32_t, kErasureSectors> sums;
  sums.fill(kChecksumStart);
  std::array<bool, kErasureSectors> reached{};
  forEachKilledByte([&](size_t offset) {
    const size_t sector = sectorOf(record, offset);
    sums[sector] = addToChecksum(sums[sector], user[offset]);
    reached[sector] = true;
  });
  for (size_t sector = 0; sector < kErasureSectors; ++sector) {
    if (!reached[sector]) sums[sector] = 0;
  }
  return sums;
}

uint32_t wholeChecksum(const uint8_t* user) {
  uint32_t sum = kChecksumStart;
  forEachKilledByte(
      [&](size_t offset) { sum = addToChecksum(sum, user[offset]); });
  return sum;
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
  forEachKilledByte([&](size_t offset) {
    if (user[offset] != killed.bytes[offset]) {
      erased[sectorOf(entry.record, offset)] = false;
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
  uint32_t sum = checksumOf(kChecksumStart, bytes + kMarkSize, 4);
  sum = checksumOf(sum, bytes + kErasureListHeaderSize,
                   content.size() - kErasureListHeaderSize);
  bbs::encodeUint32(bytes + kMarkSize + 4, sum);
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
  uint32_t sum = checksumOf(kChecksumStart, header + kMarkSize, 4);
  sum = checksumOf(sum, header + kErasureListHeaderSize, entryBytes);
  if (sum != bbs::decodeUint32(header + kMarkSize + 4)) return list;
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
