/*
 * Gives typed access to a status record held as raw bytes, and loads or replaces the file
 * containing it. Getters decode from fixed offsets on each call, and the setter changes only the
 * bytes in memory, so a change reaches the disk through writeStatus. Both file functions stop at
 * the first step that fails.
 */
#include "common/status_record.h"

#include "common/coding.h"
#include "common/record_file.h"
#include "common/text_field.h"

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
  RecordFile file(env);
  file.bind(path);
  Outcome outcome = file.openExisting(kStatusRecordSize);
  // The bytes are copied only once a whole record is there, so a failed open or read leaves the
  // caller's record as it was.
  if (outcome.ok()) outcome = file.read(record->bytes);
  if (outcome.ok()) outcome = file.close();
  return outcome;
}

Outcome writeStatus(Env& env, const std::string& path,
                    const StatusRecord& record) {
  RecordFile file(env);
  file.bind(path);
  // Creating instead of opening in place keeps the old file whole until close() replaces it.
  Outcome outcome = file.create(kStatusRecordSize);
  if (outcome.ok()) outcome = file.write(record.bytes);
  if (outcome.ok()) outcome = file.close();
  return outcome;
}

}  // namespace bbs
