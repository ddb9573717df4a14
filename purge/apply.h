// The purge's changes to USER.LST: the planned removals applied, and the
// erasures a power cut left half stored finished. Each record is changed
// only in the bytes a removal changes, through a shared map of the file,
// so that another program's write to other bytes is never undone.
#ifndef PURGE_APPLY_H_
#define PURGE_APPLY_H_

#include <functional>
#include <string>

#include "common/board/record_file.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/console.h"
#include "purge/plan.h"

namespace purge {

// Changes USER.LST (`users`) as `plan` says. The removal lines of each
// batch reach the log before its records change; each record is read again
// as the file now holds it and changed only if the user still qualifies by
// `rules` (one who called since is kept, marked so in the plan, and said
// so), and only in the bytes a removal changes.
//
// The changes go through a shared map of the file and are flushed once, at
// the end. Until then any of the 4 KB pages changed may or may not reach
// the disk at a power cut. An erasure whose bytes lie within one page
// reaches it whole or not at all, and even a page caught half written shows
// the name " " first, so that any later run finishes it. One whose bytes
// span two pages could reach it half done, so such users are first listed
// in the erasure list (at DOS path `listDosPath`, under the run's drive
// `root`), flushed with its folder, and the next run finishes each one the
// list names that shows any change. When the folder takes no new file,
// their names are blanked and flushed first instead, then everything else
// stored.
//
// `beforeChanges`, when given, runs once the erasure list is on disk and
// before any record changes; should it fail, its stop is the outcome, the
// list is removed and nothing has changed.
bbs::Outcome applyRemovals(
    bbs::Env& env, const bbs::DriveRoot& root, const std::string& listDosPath,
    Console& console, bbs::RecordFile& users, Plan& plan,
    const RemovalRules& rules,
    const std::function<bbs::Outcome()>& beforeChanges = nullptr);

// Finishes the erasures that a power cut left half stored, as the erasure
// list at DOS path `listDosPath` names them, then removes the list. No list
// is nothing to do.
bbs::Outcome finishCutErasures(bbs::Env& env, const bbs::DriveRoot& root,
                               const std::string& listDosPath,
                               bbs::RecordFile& users);

}  // namespace purge

#endif  // PURGE_APPLY_H_
