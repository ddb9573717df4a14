// Test boards for the purge, built byte by byte at the offsets of the
// board's formats rather than through the code under test.
#ifndef PURGE_TESTING_BOARD_FIXTURE_H_
#define PURGE_TESTING_BOARD_FIXTURE_H_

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

// A 5666-byte STATUS.DAT with `dataDirectory` and `activeUserCount`, and
// `bulletinDirectory` at offset 80 unless it is empty; the other bytes hold
// a pattern.
std::string rawStatus(const std::string& dataDirectory, int activeUserCount,
                      const std::string& bulletinDirectory = "");

// A NAMES.LST entry: 39 bytes.
std::string rawNameEntry(const std::string& name, int userNumber);

struct RawNameEntry {
  std::string name;
  int userNumber = 0;
};

// The entries of the name index a rebuild makes from `users` (user i is
// record i): the fixed entry ("SysOp", 0), then every user whose deleted
// flag is 0, ascending by name byte by byte, equal names by number.
std::vector<RawNameEntry> nameIndexOf(const std::vector<RawUser>& users);

// A whole NAMES.LST holding `entries` in that order.
std::string rawNameIndex(const std::vector<RawNameEntry>& entries);

// The date `days` days before `today` as MM/DD/YY.
std::string daysAgo(const bbs::Date& today, int days);

}  // namespace purge::testing

#endif  // PURGE_TESTING_BOARD_FIXTURE_H_
