#include "purge/user_record.h"

#include "common/text_field.h"

namespace purge {

namespace {

std::string textAt(const UserRecord& record, TextFieldPlace place) {
  return bbs::decodeTextField(&record.bytes[place.offset], place.capacity)
      .text();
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

bool UserRecord::killBegun(bool nameSplitByPage) const {
  return (bytes[kName.offset] == 1 || nameSplitByPage) &&
         bytes[kName.offset + 1] == ' ';
}

bool UserRecord::blanked() const {
  UserRecord blank = *this;
  blank.blankPersonalFields();
  return blank.bytes == bytes;
}

void UserRecord::blankPersonalFields() {
  bbs::encodeTextField(&bytes[kName.offset], kName.capacity, " ");
  for (const TextFieldPlace& place : kPersonalTexts) {
    bbs::encodeTextField(&bytes[place.offset], place.capacity, " ");
  }
  for (size_t offset : kPersonalBytes) bytes[offset] = 0;
}

}  // namespace purge
