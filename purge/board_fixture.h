// Test boards for the purge, built byte by byte at the offsets of the
// board's formats rather than through the code under test.
#ifndef PURGE_BOARD_FIXTURE_H_
#define PURGE_BOARD_FIXTURE_H_

#include <string>
#include <vector>

#include "common/env.h"

namespace purge::testing {

struct RawUser {
  std::string name;
  std::string lastOn;  // MM/DD/YY
  int deletedFlag = 0;
  bool exempt = false;
};

// One 893-byte user record. Every byte the purge must not touch holds a
// pattern that depends on its offset and on `seed`.
std::string rawUserRecord(const RawUser& user, int seed);

// Offsets of the name and personal texts that killing an account blanks.
inline constexpr size_t kKilledTextOffsets[] = {0,   37,  74,  95,  108, 139,
                                                170, 201, 212, 243, 284, 325};

// The bytes of user record `raw` after it was deleted (`killed`: and
// blanked): byte 366 is 1; killed, each text is " " and bytes 778 and 779
// are 0.
std::string purgedRecord(std::string raw, bool killed);

// A whole USER.LST: record 0 (never a caller) and one record per user.
std::string rawUserFile(const std::vector<RawUser>& users);

// A 5666-byte STATUS.DAT with `dataDirectory` and `activeUserCount`; the
// other bytes hold a pattern.
std::string rawStatus(const std::string& dataDirectory, int activeUserCount);

// A NAMES.LST entry: 39 bytes.
std::string rawNameEntry(const std::string& name, int userNumber);

// The date `days` days before `today` as MM/DD/YY.
std::string daysAgo(const bbs::Date& today, int days);

}  // namespace purge::testing

#endif  // PURGE_BOARD_FIXTURE_H_
