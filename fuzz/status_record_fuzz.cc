// Decoding a status record from any bytes, and setting its active user
// count without touching anything else.
#include <algorithm>
#include <cstdint>

#include "common/board/status_record.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bbs::StatusRecord record;
  std::copy_n(data, std::min(size, record.bytes.size()), record.bytes.begin());
  FUZZ_CHECK(record.dataDirectory().size() <= 79);
  FUZZ_CHECK(record.bulletinDirectory().size() <= 80);
  FUZZ_CHECK(record.systemTitle().size() <= 80);
  const bbs::StatusRecord before = record;
  const int16_t count = static_cast<int16_t>(size * 7919);
  record.setActiveUserCount(count);
  FUZZ_CHECK(record.activeUserCount() == count);
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    if (i != 5415 && i != 5416) FUZZ_CHECK(record.bytes[i] == before.bytes[i]);
  }
  return 0;
}
