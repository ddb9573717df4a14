/*
 * Decodes the texts of a user record and blanks what a kill removes; blanked() runs the same
 * blanking on a copy, so the two cannot disagree.
 */
#include "purge/user_record.h"

#include <algorithm>

#include "common/board/text_field.h"

namespace purge {

namespace {

// The text at `place` becomes " ", and every byte after it in the field 0.
void eraseText(UserRecord& record, TextFieldPlace place) {
  uint8_t* field = &record.bytes[place.offset];
  // The 1 is for the length byte: a name of capacity 36 clears 37 bytes.
  std::fill(field, field + 1 + place.capacity, uint8_t{0});
  bbs::encodeTextField(field, place.capacity, " ");
}

}  // namespace

std::string UserRecord::name() const {
  return std::string(textAt(bytes.data(), kName));
}

std::string UserRecord::lastOnDate() const {
  return std::string(textAt(bytes.data(), kLastOnDate));
}

bool UserRecord::blanked() const {
  // Blanking leaves the deleted flag alone, so the flag has no say here.
  UserRecord blank = *this;
  blank.blankPersonalFields();
  return blank.bytes == bytes;
}

void UserRecord::blankPersonalFields() {
  for (const TextFieldPlace& place : kKilledTexts) eraseText(*this, place);
  for (size_t offset : kPersonalBytes) bytes[offset] = 0;
}

}  // namespace purge
