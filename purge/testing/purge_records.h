// Test boards for the purge, built byte by byte at the offsets of the
// board's formats rather than through the code under test: the name index,
// user records as a purge leaves them, and last call dates.
#ifndef PURGE_TESTING_BOARD_FIXTURE_H_
#define PURGE_TESTING_BOARD_FIXTURE_H_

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

// The date `days` days before `today` as MM/DD/YY.
std::string daysAgo(const bbs::Date& today, int days);

}  // namespace purge::testing

#endif  // PURGE_TESTING_BOARD_FIXTURE_H_
