/*
 * Decodes the fields from the record's bytes on each call and encodes the count straight into
 * them, so no second copy can disagree with what is written back.
 */
#include "common/board/status_record.h"

#include "common/board/coding.h"
#include "common/board/text_field.h"

namespace bbs {

std::string StatusRecord::dataDirectory() const {
  return decodeTextField(&bytes[kDataDirectoryOffset], kDataDirectoryCapacity)
      .text();
}

std::string StatusRecord::bulletinDirectory() const {
  // A damaged length byte of 255 still gives 80 characters.
  return decodeTextField(&bytes[kBulletinDirectoryOffset], kUsedCharacters)
      .text();
}

std::string StatusRecord::systemTitle() const {
  return decodeTextField(&bytes[kSystemTitleOffset], kUsedCharacters).text();
}

int16_t StatusRecord::activeUserCount() const {
  return decodeInt16(&bytes[kActiveUserCountOffset]);
}

void StatusRecord::setActiveUserCount(int16_t count) {
  encodeInt16(&bytes[kActiveUserCountOffset], count);
}

}  // namespace bbs
