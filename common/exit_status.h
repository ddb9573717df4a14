// The exit statuses of the board's programs, all of them in one list: what
// an event script, a scheduler or a service manager sees when a run ends.
// A run-time stop of the purge or the bulletin ends with its board error
// number (outcome.h), so 2, 3, 5, 100 and 101 are statuses too. Each status
// below means the same for every program that ends with it, told apart
// only by the file each starts from; the last two are the board runner's
// (TELEGARD-BOARD) alone. The manual pages and the README's table list the
// same statuses.
#ifndef COMMON_EXIT_STATUS_H_
#define COMMON_EXIT_STATUS_H_

namespace bbs {

// The run did its work (a purge or a preview, whether or not anybody was
// removed; a bulletin written; the board quit by the sysop, or stopped as
// asked), or the version was shown.
inline constexpr int kSucceeded = 0;

// The board file the run starts from cannot be used, and nothing was
// written: VACATER's USER.LST (missing, no regular file, not openable for
// reading and writing, or holding more users than a name index can
// number), GAUGEBAR's and TELEGARD-BOARD's STATUS.DAT (not in the current
// directory).
inline constexpr int kBoardFileUnusable = 1;

// The usage was shown: the command line cannot be used, or (VACATER and
// GAUGEBAR) help was asked for; for VACATER also a STATUS.DAT that cannot
// be. Nothing was touched.
inline constexpr int kUsageShown = 2;

// Another run kept the board's lock for the whole wait, or (VACATER)
// another program holds the board's files open. It travels up as a stop
// of this number, whose explanation says it all.
inline constexpr int kBoardBusy = 75;

// The run could not work as the board's account
// (Env::settleBoardAccount), or (TELEGARD-BOARD) would start the emulator
// as the superuser, so it opened no board file.
inline constexpr int kNotBoardAccount = 77;

// TELEGARD-BOARD: the emulator could not be started at all (not found, not
// a program), or the folder holding the maintenance programs cannot be
// told.
inline constexpr int kProgramNotStarted = 69;

// TELEGARD-BOARD: NIGHTLY.FLG could not be removed after the maintenance,
// so the board is not started again: the next time it is quit would pass
// for an event.
inline constexpr int kFlagNotRemoved = 74;

}  // namespace bbs

#endif  // COMMON_EXIT_STATUS_H_
