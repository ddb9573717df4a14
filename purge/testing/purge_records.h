// Test boards for the purge, built byte by byte at the offsets of the
// board's formats rather than through the code under test: the name index,
// user records as a purge leaves them, and last call dates.
#ifndef PURGE_TESTING_PURGE_RECORDS_H_
#define PURGE_TESTING_PURGE_RECORDS_H_

#include <functional>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"

namespace purge::testing {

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
std::vector<RawNameEntry> nameIndexOf(
    const std::vector<bbs::testing::RawUser>& users);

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
std::vector<StaleIndexCase> staleIndexCases(
    const std::vector<bbs::testing::RawUser>& users);

// The date `days` days before `today` as MM/DD/YY.
std::string daysAgo(const bbs::Date& today, int days);

}  // namespace purge::testing

#endif  // PURGE_TESTING_PURGE_RECORDS_H_
