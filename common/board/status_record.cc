#include "common/board/status_record.h"

#include "common/board/coding.h"
#include "common/board/new_record_file.h"
#include "common/board/record_file.h"
#include "common/board/text_field.h"

namespace bbs {

std::string StatusRecord::dataDirectory() const {
  return decodeTextField(&bytes[kDataDirectoryOffset], kDataDirectoryCapacity)
      .text();
}

std::string StatusRecord::bulletinDirectory() const {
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

Outcome readStatus(Env& env, const std::string& path, StatusRecord* record) {
  std::unique_ptr<RecordFile> file;
  Outcome outcome =
      RecordFile::open(env, path, DriveRoot{}, kStatusRecordSize, &file);
  if (outcome.ok()) outcome = file->read(record->bytes);
  if (outcome.ok()) outcome = file->close();
  return outcome;
}

Outcome writeStatus(Env& env, const std::string& path,
                    const StatusRecord& record) {
  std::unique_ptr<NewRecordFile> file;
  Outcome outcome =
      NewRecordFile::create(env, path, DriveRoot{}, kStatusRecordSize, &file);
  if (outcome.ok()) outcome = file->append(record.bytes);
  if (outcome.ok()) outcome = NewRecordFile::putInPlace(env, {file.get()});
  return outcome;
}

}  // namespace bbs
