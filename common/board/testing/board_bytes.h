// The board's own files for tests, built byte by byte at the offsets of their
// formats rather than through the code under test: STATUS.DAT, USER.LST and
// the offsets in a user record that a purge touches.
#ifndef COMMON_BOARD_TESTING_BOARD_BYTES_H_
#define COMMON_BOARD_TESTING_BOARD_BYTES_H_

#include <cstddef>
#include <string>
#include <vector>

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

// Offsets in a user record of the name and personal texts (their length
// bytes) that killing an account blanks, with their capacities (each field
// takes 1 + capacity bytes), of the two personal bytes it sets to 0, and of
// the deleted flag that every purge sets.
inline constexpr size_t kKilledTextOffsets[] = {0,   37,  74,  95,  108, 139,
                                                170, 201, 212, 243, 284, 325};
inline constexpr size_t kKilledTextCapacities[] = {36, 36, 20, 12, 8,  30,
                                                   30, 10, 30, 40, 40, 39};
inline constexpr size_t kKilledByteOffsets[] = {778, 779};
inline constexpr size_t kDeletedFlagOffset = 366;

struct RawUser {
  std::string name;
  std::string lastOn;  // MM/DD/YY
  int deletedFlag = 0;
  bool exempt = false;
};

// One 893-byte user record: the name at 0, the last call date at 128, the
// deleted flag at 366 and the exempt bit (0x80) of byte 378. Every personal
// text has length 5, and every byte the purge must not touch holds a pattern
// that depends on its offset and on `seed`.
std::string rawUserRecord(const RawUser& user, int seed);

// A whole USER.LST: record 0 (never a caller, seed 0) and one record per
// user, user i with seed i.
std::string rawUserFile(const std::vector<RawUser>& users);

}  // namespace bbs::testing

#endif  // COMMON_BOARD_TESTING_BOARD_BYTES_H_
