// Test boards for the purge, built byte by byte at the offsets of the
// board's formats rather than through the code under test: user records and
// USER.LST, user records as a purge leaves them, the name index, and last
// call dates. The places of the fields a kill changes are the user
// record's own (user_record.h), which user_record_test.cc pins.
#ifndef PURGE_TESTING_PURGE_RECORDS_H_
#define PURGE_TESTING_PURGE_RECORDS_H_

#include <functional>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "purge/user_record.h"

namespace purge::testing {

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

// The bytes of user record `raw` after it was deleted (`killed`: and
// blanked): the deleted flag is 1; killed, each text is " " followed by
// zero bytes to the end of its field, and the two personal bytes are 0.
std::string purgedRecord(std::string raw, bool killed);

// Whether a purge may change byte `offsetInRecord` of a user record: the
// deleted flag, and in kill mode every byte of each text field it blanks
// and the two personal bytes.
bool purgeMayChange(size_t offsetInRecord, bool killMode);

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

// One way a name index or an active user count can stop describing
// USER.LST (a killed run, a user undeleted by hand), for the tests of a run
// that removes nobody.
struct StaleIndexCase {
  enum class Found {
    kNothing,     // the index still matches: nothing is rebuilt
    kIndexStale,  // NAMES.LST no longer matches
    kCountWrong,  // NAMES.LST is right, the count is not
  };
  std::string name;  // "lists a deleted user"
  // Makes the stale index and count from the right ones; no NAMES.LST at
  // all when it returns false.
  std::function<bool(std::vector<RawNameEntry>& index, int& count)> spoil;
  Found found;
};

// The ways, for a board of `users` (user i is record i) that holds at least
// two active users and one deleted user; a user flagged 2 is listed too when
// the board has one.
std::vector<StaleIndexCase> staleIndexCases(const std::vector<RawUser>& users);

// The date `days` days before `today` as MM/DD/YY.
std::string daysAgo(const bbs::Date& today, int days);

}  // namespace purge::testing

#endif  // PURGE_TESTING_PURGE_RECORDS_H_
