// The rebuild of the name index NAMES.LST and of the active user count in
// STATUS.DAT from the planned active users: the new files are made ready
// (written beside and flushed, or room checked for a rewrite in place)
// before USER.LST changes, and put in place, STATUS.DAT first, after it is
// on the disk.
#ifndef PURGE_INDEX_REBUILD_H_
#define PURGE_INDEX_REBUILD_H_

#include <memory>
#include <string>
#include <vector>

#include "common/board/replacement.h"
#include "common/board/status_record.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/name_entry.h"

namespace purge {

// The bytes of a NAMES.LST holding the fixed entry ("SysOp", 0), then
// `entries` as they are ordered.
std::string nameIndexContent(const std::vector<IndexEntry>& entries);

// The new STATUS.DAT and NAMES.LST, made ready to be put in place.
class IndexReplacement {
 public:
  // For the board whose STATUS.DAT holds `status` now, its files found
  // under the run's drive `root`.
  IndexReplacement(bbs::Env& env, const bbs::DriveRoot& root,
                   const bbs::StatusRecord& status)
      : env_(env), root_(root), status_(status) {}

  // Makes both files ready for `active` (sorted into index order): written
  // beside, or room checked for a rewrite in place, after both
  // were found replaceable. Nothing the board sees changes. May be called
  // again, for other users, before commit(). A disk too full for either is
  // explained for the sysop: "NAMES.LST could not be written (the disk is
  // full); nothing was changed."
  bbs::Outcome prepare(const std::vector<IndexEntry>& active);

  // Whether both files could be replaced, found by looking only
  // (bbs::lookReplaceable()), for a preview; `*unwritable` as there.
  bbs::Outcome lookReplaceable(bool* unwritable);

  // Puts both new files on the disk, nothing in place yet; a failure is
  // explained for the sysop ("NAMES.LST could not be replaced (the disk is
  // full); nothing was changed.") and leaves the old files as they were.
  bbs::Outcome flush();

  // Puts both in place, STATUS.DAT first, each flushed first unless
  // flush() did it. `done` says what the run already changed ("USER.LST has
  // been purged"), for the sysop should this fail.
  bbs::Outcome commit(const std::string& done);

 private:
  // The host path of STATUS.DAT, then of NAMES.LST, each with its name.
  bbs::Outcome findFiles(std::vector<bbs::FileReplacement>* files);
  // The file a stop of flushFiles() or commitFiles() names.
  const bbs::FileReplacement& failedFile(const bbs::Outcome& outcome) const;

  bbs::Env& env_;
  const bbs::DriveRoot& root_;
  bbs::StatusRecord status_;
  std::string names_;
  std::vector<bbs::FileReplacement> files_;
  std::vector<std::unique_ptr<bbs::PendingReplacement>> pending_;
};

}  // namespace purge

#endif  // PURGE_INDEX_REBUILD_H_
