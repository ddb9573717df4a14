// The rebuild of the name index NAMES.LST (in the board's data directory,
// found under the run's drive root) and of the active user count in
// STATUS.DAT (the board directory's, through the handle the run opened)
// from the planned active users: the new NAMES.LST is made ready
// (bbs::Replacement: written beside, or room checked for a rewrite in place)
// and put on the disk before USER.LST changes; once USER.LST is on the disk,
// the count's two bytes are written into STATUS.DAT in place and flushed,
// then NAMES.LST is put in place. STATUS.DAT is never replaced: every other
// byte of it stays as the board keeps it.
#ifndef PURGE_INDEX_REBUILD_H_
#define PURGE_INDEX_REBUILD_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/board/record_file.h"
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

// Writes `count` as the active user count into `statusFile` (STATUS.DAT,
// open for reading and writing), its two bytes alone, in place, and puts
// them on the disk; a count the file already holds is left as it is. Any
// other byte stays as the file holds it, whoever wrote it. A stop is at
// "write STATUS.DAT" (or "read STATUS.DAT" for a file shortened below the
// count).
bbs::Outcome writeActiveUserCount(bbs::RecordFile& statusFile, int16_t count);

// The new NAMES.LST and active user count, made ready to be put in place.
class IndexReplacement {
 public:
  // For the board whose data directory `status` names, NAMES.LST found
  // there under the run's drive `root` (both taken as they are now); the
  // count goes into `statusFile`, the board's STATUS.DAT as the run opened
  // it (for reading alone in a preview, which only looks).
  IndexReplacement(bbs::Env& env, const bbs::DriveRoot& root,
                   const bbs::StatusRecord& status, bbs::RecordFile& statusFile)
      : env_(env),
        root_(root),
        dosPath_(status.dataDirectory() + kNameIndexFileName),
        statusFile_(statusFile) {}

  // Makes NAMES.LST ready for `active` (sorted into index order): written
  // beside, or room checked for a rewrite in place, after it was found
  // replaceable. Nothing the board sees changes. May be called again, for
  // other users, before commit(). A disk too full for it is explained for
  // the sysop: "NAMES.LST could not be written (the disk is full); nothing
  // was changed."
  bbs::Outcome prepare(const std::vector<IndexEntry>& active);

  // NAMES.LST as the board names it, the file a failed step failed on;
  // empty before prepare().
  const std::string& fileName() const { return fileName_; }

  // Whether NAMES.LST could be replaced, found by looking only
  // (bbs::lookReplaceable()), for a preview; `*unwritable` as there.
  bbs::Outcome lookReplaceable(bool* unwritable);

  // Puts the new NAMES.LST on the disk, nothing in place yet; a failure is
  // explained for the sysop ("NAMES.LST could not be replaced (the disk is
  // full); nothing was changed.") and leaves the old one as it was.
  bbs::Outcome flush();

  // Flushes the new NAMES.LST unless flush() did, writes the count into
  // STATUS.DAT (writeActiveUserCount()), then puts NAMES.LST in place.
  // `done` says what the run already changed ("USER.LST has been purged"),
  // for the sysop should this fail; the explanation says what else was
  // changed and what the next run rebuilds.
  bbs::Outcome commit(const std::string& done);

 private:
  // The host path of NAMES.LST, and its name.
  bbs::Outcome findFile(std::string* hostPath, std::string* fileName);
  // Why the new NAMES.LST could not be put on the disk or in place, in a
  // few words, for the stop `outcome` of a step after prepare().
  std::string whyNotReplacedNow(const bbs::Outcome& outcome);

  bbs::Env& env_;
  const bbs::DriveRoot root_;
  const std::string dosPath_;  // NAMES.LST's DOS path
  bbs::RecordFile& statusFile_;
  int16_t count_ = 0;
  std::string fileName_;  // NAMES.LST as the board names it
  std::unique_ptr<bbs::Replacement> replacement_;
};

}  // namespace purge

#endif  // PURGE_INDEX_REBUILD_H_
