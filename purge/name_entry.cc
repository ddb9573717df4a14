/*
 * Converts name entries between their 39 stored bytes and two in-memory forms: NameEntry, which
 * owns its name as a string, and IndexEntry, which keeps the stored bytes and reads the name and
 * number out of them on demand.
 */
#include "purge/name_entry.h"

#include <algorithm>

#include "common/board/coding.h"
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

std::string_view IndexEntry::name() const {
  // A damaged length byte, such as 250, is cut to 36, so the view ends before the user number at
  // offset 37.
  const size_t length = std::min<size_t>(bytes[0], NameEntry::kNameCapacity);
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
  std::copy_n(nameField + 1, length, entry.bytes.begin() + 1);
  bbs::encodeInt16(entry.bytes.data() + NameEntry::kUserNumberOffset,
                   userNumber);
  return entry;
}

}  // namespace purge
