// The board's own files for tests, built byte by byte at the offsets of their
// formats rather than through the code under test: STATUS.DAT and the texts
// every board file keeps. USER.LST's records are the purge's
// (purge/testing/purge_records.h).
#ifndef COMMON_BOARD_TESTING_BOARD_BYTES_H_
#define COMMON_BOARD_TESTING_BOARD_BYTES_H_

#include <cstddef>
#include <string>

namespace bbs::testing {

// Puts `text` at `offset` of `bytes` as the board keeps a text: a length
// byte, then the characters. The whole text goes in, even past the end of
// its field, so that tests can build damaged lengths; `bytes` keeps its size
// and must hold offset + 1 + text.size() bytes.
void putText(std::string& bytes, size_t offset, const std::string& text);

// What a test STATUS.DAT holds. Each text that is not empty goes in at its
// offset: the data directory at 0 (room for 79 characters), the bulletin
// directory at 80 and the system title at 560. The active user count always
// goes in, at 5415, a 16-bit little-endian number. Every other byte holds
// (offset * patternStep) mod 256, so that a stray write shows; with
// patternStep 0 they are all zero.
struct RawStatus {
  std::string dataDirectory = {};
  std::string bulletinDirectory = {};
  std::string systemTitle = {};
  int activeUserCount = 0;
  int patternStep = 13;
};

// A whole 5666-byte STATUS.DAT, used with designated initialisers:
//   rawStatus({.dataDirectory = "C:\\TG\\DATA\\", .activeUserCount = 9})
std::string rawStatus(const RawStatus& status);

}  // namespace bbs::testing

#endif  // COMMON_BOARD_TESTING_BOARD_BYTES_H_
