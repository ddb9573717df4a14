// One purge of a board, run as its steps in order: the board opened and
// locked, what a killed run left cleared, the purge planned (plan.h: the
// one pass over USER.LST), the checks made before the first change, the
// removals applied (apply.h), and the new index and count put in place
// (index_rebuild.h). A preview stops after the plan and says what the purge
// would do and where it would stop.
#ifndef PURGE_PURGE_RUN_H_
#define PURGE_PURGE_RUN_H_

#include <cstdint>

#include "common/board/record_file.h"
#include "common/board/status_record.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/console.h"
#include "purge/plan.h"

namespace purge {

// Runs the purge of the users not on for `threshold` days over data
// directory + USER.LST, found under the run's drive `root`, holding the board's
// run lock throughout (shared for a preview). `statusFile` is STATUS.DAT as the
// run opened it at the start (for reading and writing, or reading alone for a
// preview), which held `status` then: its count is read again through that
// handle once the lock is held, and the new count is written through it, in
// place, its two bytes alone. The run first plans: one pass over USER.LST works
// out who goes, the new index and the new count, and the new NAMES.LST is made
// ready, checked and put on the disk. Only then does USER.LST change, and it is
// on the disk before the count is written and the new index put in place: after
// a removal, or when the index or the active user count no longer matches
// USER.LST (a killed run, a user undeleted by hand). `*exitStatus` becomes
// kSucceeded, or kBoardFileUnusable when the user file cannot be opened or
// holds more than kMostUsers users (then nothing is written). A preview
// (`mode`; of a kill when `killAsked`) then makes the checks the purge
// makes before its first change, by looking only, and says where the purge
// would stop; a board file that is no regular file or out of reach ends it
// with the purge's own status in `*exitStatus`. A failed
// outcome is a run-time stop whose explanation says what was changed; a
// board another run kept locked, or whose files another program holds open
// (board_in_use.h: looked for before the first change and before the new
// files are put in place, a preview too), is a stop kBoardBusy.
bbs::Outcome purgeBoard(bbs::Env& env, Console& console,
                        bbs::RecordFile& statusFile,
                        const bbs::StatusRecord& status,
                        const bbs::DriveRoot& root, int16_t threshold,
                        ScanMode mode, bool killAsked, int* exitStatus);

}  // namespace purge

#endif  // PURGE_PURGE_RUN_H_
