// The exit statuses of both programs, all of them in one list: what an
// event script or a scheduler sees when a run ends. A run-time stop ends
// with its board error number (outcome.h), so 2, 3, 5, 100 and 101 are
// statuses too; each status below means the same for both programs, told
// apart only by the file each starts from. The manual pages and the
// README's table list the same statuses.
#ifndef COMMON_EXIT_STATUS_H_
#define COMMON_EXIT_STATUS_H_

namespace bbs {

// The run did its work (a purge or a preview, whether or not anybody was
// removed; a bulletin written), or the version was shown.
inline constexpr int kSucceeded = 0;

// The board file the run starts from cannot be used, and nothing was
// written: VACATER's USER.LST (missing, no regular file, not openable for
// reading and writing, or holding more users than a name index can
// number), GAUGEBAR's STATUS.DAT (not in the current directory).
inline constexpr int kBoardFileUnusable = 1;

// The usage was shown: help was asked for, or the command line cannot be
// used (for VACATER, STATUS.DAT either); nothing was touched.
inline constexpr int kUsageShown = 2;

// Another run kept the board's lock for the whole wait, or (VACATER)
// another program holds the board's files open. It travels up as a stop
// of this number, whose explanation says it all.
inline constexpr int kBoardBusy = 75;

// The run could not work as the board's account
// (Env::settleBoardAccount), so it opened no board file.
inline constexpr int kNotBoardAccount = 77;

}  // namespace bbs

#endif  // COMMON_EXIT_STATUS_H_
