// A reference model of a purge, for tests that hold the real one to it
// byte by byte: written plainly from the board's record layouts and the
// purge's rules, one user at a time, with none of the program's code.
#ifndef PURGE_TESTING_PURGE_MODEL_H_
#define PURGE_TESTING_PURGE_MODEL_H_

#include <optional>
#include <string>

#include "common/host/env.h"

namespace purge::testing {

// The files a purge reads and writes: USER.LST, NAMES.LST (none when
// missing) and STATUS.DAT.
struct ModelBoard {
  std::string users;
  std::optional<std::string> names;
  std::string status;
};

// A purge run: today's date, the days and whether -K was given.
struct ModelRun {
  bbs::Date today;
  int threshold = 160;
  bool kill = false;
};

// The board after `run`, a purge (no preview) that ends normally, made on
// `before`, which holds no erasure list:
//   - a user (records 1 on, whole records only) qualifies when the days
//     since the last-on date reach the threshold, the deleted flag (byte
//     366) is not 1 and the exemption bit (0x80 of byte 378) is clear; its
//     deleted flag becomes 1 and, with -K, the name and every personal text
//     become " " and zeros, and bytes 778 and 779 become 0. No other byte
//     of USER.LST changes.
//   - days: 365 a year, 30 a month, no borrowing, from characters 1-2, 4-5
//     and 7-8 of the date's text, each read as a number (leading spaces, a
//     sign, decimal digits or "$" and hexadecimal ones; anything else, or a
//     negative number, 0); the two-digit year is the year that ends so,
//     from 80 years before today's to 19 after.
//   - when anybody qualifies, or when NAMES.LST is not ("SysOp", 0) and
//     then every active user (deleted flag 0) once, under their own name,
//     or the count at byte 5415 of STATUS.DAT is not the number of active
//     users, NAMES.LST becomes ("SysOp", 0) and every active user by name
//     (bytes as unsigned numbers, a proper prefix first), equal names by
//     number, and the count that number; no other byte of STATUS.DAT
//     changes.
ModelBoard purgeModel(const ModelBoard& before, const ModelRun& run);

}  // namespace purge::testing

#endif  // PURGE_TESTING_PURGE_MODEL_H_
