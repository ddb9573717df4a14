/*
 * Builds the sorted name index and checks a stored one against the users it should list. For a
 * rebuild, entries from indexEntryFor() go through sortIndexEntries() and then nameIndexContent(),
 * which keeps the order it is given. checkNameIndex() needs its entries by ascending user number
 * instead, so it has to run before they are sorted by name. It reads the file record by record,
 * stops at the first mismatch, and judges the count only when the index is not found stale.
 */
#include "purge/name_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/board/coding.h"
#include "common/board/record_file.h"
#include "common/board/text_field.h"

namespace purge {

NameEntry decodeNameEntry(const uint8_t* bytes) {
  return NameEntry{bbs::decodeTextField(bytes, NameEntry::kNameCapacity).text(),
                   bbs::decodeInt16(bytes + NameEntry::kUserNumberOffset)};
}

void encodeNameEntry(const NameEntry& entry, uint8_t* bytes) {
  std::fill_n(bytes, kNameEntrySize, 0);
  bbs::encodeTextField(bytes, NameEntry::kNameCapacity, entry.name);
  bbs::encodeInt16(bytes + NameEntry::kUserNumberOffset, entry.userNumber);
}

void sortIntoIndexOrder(std::vector<NameEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameEntry& a, const NameEntry& b) {
                     return bbs::compareText(a.name, b.name) < 0;
                   });
}

std::string_view IndexEntry::name() const {
  const size_t length = std::min<size_t>(bytes[0], NameEntry::kNameCapacity);
  // The view points into this entry's own bytes, so it must not outlive the entry or be kept while
  // a sort moves it.
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + 1),
                          length);
}

int16_t IndexEntry::userNumber() const {
  return bbs::decodeInt16(bytes.data() + NameEntry::kUserNumberOffset);
}

IndexEntry indexEntryFor(const uint8_t* nameField, int16_t userNumber) {
  IndexEntry entry;
  const size_t length =
      std::min<size_t>(nameField[0], NameEntry::kNameCapacity);
  entry.bytes[0] = static_cast<uint8_t>(length);
  // Only the characters within the length are copied, so leftovers of a longer name in the record
  // never reach the index.
  std::copy_n(nameField + 1, length, entry.bytes.begin() + 1);
  bbs::encodeInt16(entry.bytes.data() + NameEntry::kUserNumberOffset,
                   userNumber);
  return entry;
}

void sortIndexEntries(std::vector<IndexEntry>& entries) {
  // The board's byte-by-byte order, as compareText() has it.
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) {
              const std::string_view first = a.name(), second = b.name();
              const int order =
                  std::memcmp(first.data(), second.data(),
                              std::min(first.size(), second.size()));
              // memcmp() compares bytes as unsigned, so 0x8E sorts after 'z'. When the shared
              // length is equal the shorter name goes first: "AL" before "ALAN".
              if (order != 0) return order < 0;
              if (first.size() != second.size()) {
                return first.size() < second.size();
              }
              // std::sort() does not keep the order of equal elements; the user number makes the
              // result the same whatever the input order.
              return a.userNumber() < b.userNumber();
            });
}

std::string nameIndexContent(const std::vector<IndexEntry>& entries) {
  std::string content;
  content.reserve((entries.size() + 1) * kNameEntrySize);
  std::array<uint8_t, kNameEntrySize> sysop;
  encodeNameEntry(NameEntry{"SysOp", 0}, sysop.data());
  content.append(reinterpret_cast<const char*>(sysop.data()), sysop.size());
  for (const IndexEntry& entry : entries) {
    content.append(reinterpret_cast<const char*>(entry.bytes.data()),
                   entry.bytes.size());
  }
  return content;
}

namespace {

// Whether STATUS.DAT's `activeCount` is that of `active`, the index taken
// to match.
IndexState countState(const std::vector<IndexEntry>& active,
                      int16_t activeCount) {
  return activeCount == static_cast<int64_t>(active.size())
             ? IndexState::kMatches
             : IndexState::kCountWrong;
}

}  // namespace

IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<IndexEntry>& active,
                          int16_t activeCount) {
  std::unique_ptr<bbs::RecordFile> index;
  if (const bbs::Outcome outcome = bbs::RecordFile::open(
          env, dataDirectory + kNameIndexFileName, root, kNameEntrySize, &index,
          bbs::RecordFile::Access::kRead);
      !outcome.ok()) {
    const int error = outcome.errorNumber();
    if (error == bbs::kFileNotFound || error == bbs::kPathNotFound) {
      return IndexState::kIndexStale;
    }
    // An index that may not be read is taken to match; the count is not.
    return countState(active, activeCount);
  }
  // Record number to position in `active`, for the active users only.
  std::vector<int32_t> positionOf;
  if (!active.empty()) {
    // The last entry has the highest number, so it sets the size. Active users 1 and 3 give four
    // slots: -1, 0, -1, 1.
    positionOf.assign(static_cast<size_t>(active.back().userNumber()) + 1, -1);
  }
  for (size_t i = 0; i < active.size(); ++i) {
    positionOf[static_cast<size_t>(active[i].userNumber())] =
        static_cast<int32_t>(i);
  }
  std::vector<bool> listed(active.size(), false);
  // With the size right and no user accepted twice below, n entries after the first must cover all
  // n active users, so nobody can be missing.
  bool matches = index->recordCount() == active.size() + 1;
  IndexEntry entry;
  for (uint64_t k = 0; matches && k < index->recordCount(); ++k) {
    if (!index->read(entry.bytes).ok()) {
      matches = false;
      break;
    }
    if (k == 0) {
      matches = entry.name() == "SysOp" && entry.userNumber() == 0;
      continue;
    }
    // A negative number would wrap to a huge index here, so the sign is tested before the lookup;
    // 0 is refused too, as it belongs to the fixed entry.
    const size_t number = static_cast<size_t>(entry.userNumber());
    const int32_t position =
        entry.userNumber() > 0 && number < positionOf.size()
            ? positionOf[number]
            : -1;
    // Stale when the number is no active user's, was already listed, or stands beside another
    // name. With users 1 and 3 active, an entry for 2 finds -1.
    if (position < 0 || listed[static_cast<size_t>(position)] ||
        active[static_cast<size_t>(position)].name() != entry.name()) {
      matches = false;
      break;
    }
    listed[static_cast<size_t>(position)] = true;
  }
  if (!matches) return IndexState::kIndexStale;
  return countState(active, activeCount);
}

}  // namespace purge
