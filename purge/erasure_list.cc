/*
 * Tells from raw record bytes whether an erasure was interrupted. erasureEntryFor() keeps the
 * last-on date and a checksum from before the kill, the list functions turn such entries into
 * bytes and back, and erasureCutShort() sets an entry against the record's present bytes. Both
 * ends use killChecksum(), so the same fields are hashed in the same order.
 */
#include "purge/erasure_list.h"

#include <algorithm>

#include "common/board/coding.h"
#include "purge/user_record.h"

namespace purge {

namespace {

constexpr uint64_t kPageSize = 4096;
// The last byte a kill changes: the second personal byte.
constexpr size_t kLastKilledByte = 779;

uint32_t killChecksum(const uint8_t* user) {
  // FNV-1a over the bytes a kill changes.
  uint32_t sum = 2166136261u;
  const auto add = [&sum](uint8_t byte) { sum = (sum ^ byte) * 16777619u; };
  const auto addText = [&](TextFieldPlace place) {
    // The bound is inclusive because a field is a length byte plus its capacity: a capacity of 36
    // hashes 37 bytes, leftovers behind a short text included.
    for (size_t i = 0; i <= static_cast<size_t>(place.capacity); ++i) {
      add(user[place.offset + i]);
    }
  };
  addText(UserRecord::kName);
  for (const TextFieldPlace& place : UserRecord::kPersonalTexts) {
    addText(place);
  }
  add(user[UserRecord::kDeletedFlagOffset]);
  for (const size_t offset : UserRecord::kPersonalBytes) add(user[offset]);
  return sum;
}

}  // namespace

bool killSpansPages(uint32_t record) {
  const uint64_t start = uint64_t{record} * kUserRecordSize;
  // A record starting 3316 bytes into a page has its last changed byte at 4095 and gives false;
  // one starting at 3317 reaches 4096, the next page, and gives true.
  return start / kPageSize != (start + kLastKilledByte) / kPageSize;
}

ErasureEntry erasureEntryFor(uint32_t record, const uint8_t* user) {
  ErasureEntry entry;
  entry.record = record;
  std::copy_n(user + UserRecord::kLastOnDate.offset, entry.lastOn.size(),
              entry.lastOn.begin());
  entry.checksum = killChecksum(user);
  return entry;
}

bool erasureCutShort(const ErasureEntry& entry, const uint8_t* user) {
  if (!std::equal(entry.lastOn.begin(), entry.lastOn.end(),
                  user + UserRecord::kLastOnDate.offset)) {
    return false;
  }
  // The flag is tested apart from the checksum, so a record whose flag was already 1 when the
  // entry was made still counts.
  return user[UserRecord::kDeletedFlagOffset] == 1 ||
         killChecksum(user) != entry.checksum;
}

std::string erasureListContent(const std::vector<ErasureEntry>& entries) {
  std::string content(entries.size() * kErasureEntrySize, '\0');
  auto* at = reinterpret_cast<uint8_t*>(content.data());
  for (const ErasureEntry& entry : entries) {
    bbs::encodeUint32(at, entry.record);
    std::copy(entry.lastOn.begin(), entry.lastOn.end(), at + 4);
    bbs::encodeUint32(at + 13, entry.checksum);
    at += kErasureEntrySize;
  }
  return content;
}

std::vector<ErasureEntry> decodeErasureList(std::string_view bytes) {
  std::vector<ErasureEntry> entries;
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  // A 40-byte list gives two entries and drops the last 6 bytes; an empty one gives none.
  for (size_t left = bytes.size(); left >= kErasureEntrySize;
       left -= kErasureEntrySize, at += kErasureEntrySize) {
    ErasureEntry entry;
    entry.record = bbs::decodeUint32(at);
    std::copy_n(at + 4, entry.lastOn.size(), entry.lastOn.begin());
    entry.checksum = bbs::decodeUint32(at + 13);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace purge
