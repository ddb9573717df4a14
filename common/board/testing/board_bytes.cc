/*
 * Builds raw status and user records for tests, filling each with a byte pattern first and then
 * laying the known fields over it, an order that matters because the fill covers the whole record.
 */
#include "common/board/testing/board_bytes.h"

namespace bbs::testing {

void putText(std::string& bytes, size_t offset, const std::string& text) {
  bytes[offset] = static_cast<char>(text.size());
  bytes.replace(offset + 1, text.size(), text);
}

std::string rawStatus(const RawStatus& status) {
  std::string record(5666, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    record[i] =
        static_cast<char>((i * static_cast<size_t>(status.patternStep)) % 256);
  }
  if (!status.dataDirectory.empty()) putText(record, 0, status.dataDirectory);
  // An empty text is skipped, not stored as length 0: with a step of 7 the length byte here stays
  // 560 % 256 = 48.
  if (!status.bulletinDirectory.empty()) {
    putText(record, 80, status.bulletinDirectory);
  }
  if (!status.systemTitle.empty()) putText(record, 560, status.systemTitle);
  // Low byte first: 313 is 0x0139, stored as 0x39 and then 0x01.
  record[5415] = static_cast<char>(status.activeUserCount & 0xFF);
  record[5416] = static_cast<char>((status.activeUserCount >> 8) & 0xFF);
  return record;
}

std::string rawUserRecord(const RawUser& user, int seed) {
  std::string record(893, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    record[i] =
        static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) % 251);
  }
  // Personal texts hold something to blank: their length bytes say 5.
  for (size_t offset : kKilledTextOffsets) record[offset] = 5;
  putText(record, 0, user.name);
  putText(record, 128, user.lastOn);
  record[kDeletedFlagOffset] = static_cast<char>(user.deletedFlag);
  // 0x7F sets every bit except the top one, so a reader that tests for non-zero gets this wrong.
  record[378] = static_cast<char>(user.exempt ? 0x80 : 0x7F);
  return record;
}

std::string rawUserFile(const std::vector<RawUser>& users) {
  // A nameless record 0 comes first, so users[0] is record 1.
  std::string file = rawUserRecord(RawUser{"", "", 0, false}, 0);
  int seed = 1;
  for (const RawUser& user : users) file += rawUserRecord(user, seed++);
  return file;
}

}  // namespace bbs::testing
