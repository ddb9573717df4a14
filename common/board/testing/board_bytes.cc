/*
 * Lays out test records from plain offsets: a filler pattern first, then the texts and the count
 * over it.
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
  // An empty text is skipped, so its length byte keeps the filler: with step 13, byte 80 holds
  // 1040 mod 256 = 16, not 0.
  if (!status.dataDirectory.empty()) putText(record, 0, status.dataDirectory);
  if (!status.bulletinDirectory.empty()) {
    putText(record, 80, status.bulletinDirectory);
  }
  if (!status.systemTitle.empty()) putText(record, 560, status.systemTitle);
  record[5415] = static_cast<char>(status.activeUserCount & 0xFF);
  record[5416] = static_cast<char>((status.activeUserCount >> 8) & 0xFF);
  return record;
}

}  // namespace bbs::testing
