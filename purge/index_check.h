// Whether NAMES.LST and the active user count in STATUS.DAT still describe
// USER.LST, for a run that removes nobody: a killed run or a user undeleted
// by hand leaves them stale, and then they are rebuilt.
#ifndef PURGE_INDEX_CHECK_H_
#define PURGE_INDEX_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "purge/name_entry.h"

namespace purge {

// How the name index and the active user count stand against USER.LST.
enum class IndexState {
  kMatches,     // both describe exactly the active users
  kIndexStale,  // NAMES.LST lists somebody it should not, or misses somebody
  kCountWrong,  // NAMES.LST is right but the count in STATUS.DAT is not
  kUnreadable,  // NAMES.LST is there but could not be read: whether it
                // matches is not known, so it is rebuilt
};

// Compares NAMES.LST in DOS directory `dataDirectory` (under the run's drive
// `root`) and `activeCount`, the count stored in STATUS.DAT, with `active`,
// the users not deleted, by ascending user number. The index matches when
// it holds the entry ("SysOp", 0) first and then every active user once,
// under the user's own name, in any order: the board's own rebuild may
// order equal names differently. Nothing is written. A missing NAMES.LST
// is stale; one that cannot be opened or read through is unreadable, never
// taken to match.
IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<IndexEntry>& active,
                          int16_t activeCount);

}  // namespace purge

#endif  // PURGE_INDEX_CHECK_H_
