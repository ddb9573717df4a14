#include "purge/user_record.h"

#include <algorithm>

#include "common/board/text_field.h"

namespace purge {

namespace {

std::string textAt(const UserRecord& record, TextFieldPlace place) {
  return bbs::decodeTextField(&record.bytes[place.offset], place.capacity)
      .text();
}

// The text at `place` becomes " ", and every byte after it in the field 0.
void eraseText(UserRecord& record, TextFieldPlace place) {
  uint8_t* field = &record.bytes[place.offset];
  std::fill(field, field + 1 + place.capacity, uint8_t{0});
  bbs::encodeTextField(field, place.capacity, " ");
}

}  // namespace

std::string UserRecord::name() const { return textAt(*this, kName); }

std::string UserRecord::lastOnDate() const {
  return textAt(*this, kLastOnDate);
}

bool UserRecord::exempt() const {
  const uint8_t byte = bytes[kExemptionSetOffset + kPurgeExemption / 8];
  return (byte & (1u << (kPurgeExemption % 8))) != 0;
}

bool UserRecord::blanked() const {
  UserRecord blank = *this;
  blank.blankPersonalFields();
  return blank.bytes == bytes;
}

void UserRecord::blankPersonalFields() {
  eraseText(*this, kName);
  for (const TextFieldPlace& place : kPersonalTexts) eraseText(*this, place);
  for (size_t offset : kPersonalBytes) bytes[offset] = 0;
}

}  // namespace purge
