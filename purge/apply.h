// The purge's changes to USER.LST: the planned removals applied, and the
// erasures a power cut left half stored finished, as the erasure list names
// them. Each record is changed only in the bytes a removal changes, through
// a shared map of the file, so that another program's write to other bytes
// is never undone.
#ifndef PURGE_APPLY_H_
#define PURGE_APPLY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "common/board/record_file.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/console.h"
#include "purge/plan.h"

namespace purge {

// Whether a kill could make its erasure list at DOS path `listDosPath`
// (under the run's drive `root`) now, without changing anything: no file of
// that name is there, and its folder takes a new one. A failure is a stop 5
// (or 3) at "write ERASING.LST", explained for the sysop: "-K needs
// ERASING.LST in the data folder, and it cannot be made (its folder is
// read-only); nothing was changed."
bbs::Outcome checkErasureListCanBeMade(bbs::Env& env,
                                       const bbs::DriveRoot& root,
                                       const std::string& listDosPath);

// For a preview of a kill: checkErasureListCanBeMade() found by looking
// only (bbs::lookFileReplaceable(), which sets `*unwritable`), as the kill
// would find it once it had finished and removed a list of this program's
// there (read, for a USER.LST of `userCount` records, to know it).
bbs::Outcome lookErasureListCanBeMade(bbs::Env& env, const bbs::DriveRoot& root,
                                      const std::string& listDosPath,
                                      uint64_t userCount, bool* unwritable);

// What applying a plan found in USER.LST as it now is.
struct Applied {
  // The users who called since the plan and were kept, by their place in
  // the plan's removals, in order.
  std::vector<size_t> kept;
};

// Changes USER.LST (`users`) as `plan` says. The removal lines of each
// batch reach the log before its records change; each record is read again
// as the file now holds it and changed only if the user still qualifies by
// `rules` (one who called since is kept, said so, and given in
// `applied->kept`, empty before), and only in the bytes a removal changes.
//
// The changes go through a shared map of the file and are flushed once, at
// the end; until then any part of them may or may not reach the disk at a
// power cut. So every erasure is first listed in the erasure list (at DOS
// path `listDosPath`, under the run's drive `root`), put on disk with its
// folder, and removed once the changes are flushed. A list that cannot be
// made is a stop explained as checkErasureListCanBeMade() explains it, with
// nothing changed.
bbs::Outcome applyRemovals(bbs::Env& env, const bbs::DriveRoot& root,
                           const std::string& listDosPath, Console& console,
                           bbs::RecordFile& users, const Plan& plan,
                           const RemovalRules& rules, Applied* applied);

// Finishes the erasures that a power cut left half stored, as the erasure
// list at DOS path `listDosPath` names them (erasureCutShort()), then
// removes the list; no other record is touched. A list that is damaged is
// removed with a line saying so, and a file of that name that is no list of
// this program's is left as it is, with a line on `console`. No file is
// nothing to do.
bbs::Outcome finishCutErasures(bbs::Env& env, const bbs::DriveRoot& root,
                               const std::string& listDosPath, Console& console,
                               bbs::RecordFile& users);

}  // namespace purge

#endif  // PURGE_APPLY_H_
