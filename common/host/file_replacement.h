// Replacing a whole file on any host, written once over Env's primitives:
// whether a file can be replaced, new content made ready beside it (or the
// old file opened to be rewritten in place) and then put in place, and the
// removal of the new content that a run killed in between left behind.
// The programs replace a board file through common/board/replacement.h,
// whose opening comment gives the calling sequence and what a power cut
// leaves at each step.
#ifndef COMMON_HOST_FILE_REPLACEMENT_H_
#define COMMON_HOST_FILE_REPLACEMENT_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// New content for a file, made ready to take the old content's place. The
// file the board sees keeps its owner, group, mode, links and path:
//   - a symbolic link is followed, and the file it finally names is the one
//     replaced; the link stays;
//   - when that keeps everything (a regular file with one link, in a
//     folder that takes new files, whose owner and group, and every
//     extended attribute, POSIX ACLs included, the new file can be given),
//     the content is written beside the file now, under the name
//     replacementNameFor() gives, and its writes to the disk started;
//     flush() (or else commit()) puts it on the disk, commit() renames it
//     over the file and flushes the folder; a host that refuses the rename
//     there gets the file rewritten in place instead;
//   - otherwise the old file is rewritten in place by commit(); preparing
//     opens it for writing and makes sure the disk has room for the longer
//     of the old and new content (reserved where the file system can,
//     else only found free: see HostFile::reserveRoom), so a full disk
//     fails here with nothing changed; a discarded rewrite gives back what
//     was reserved.
// Destroying it without commit() leaves the old file as it was and nothing
// beside it.
class PendingReplacement {
 public:
  virtual ~PendingReplacement() = default;
  // Puts new content written beside on the disk now, before anything else
  // changes, so that commit() has only to put it in place; nothing for a
  // rewrite in place, whose content goes in on commit(). A failure (101)
  // removes the new content, and commit() then fails as well, leaving the
  // old file as it was.
  virtual Outcome flush() { return Outcome(); }
  // Puts the new content in place of the old, flushed to disk first where
  // flush() was not called. Should the old file be gone when this fails,
  // the new content is kept beside it.
  virtual Outcome commit() = 0;
};

// Makes `contents` ready to replace the file at `hostPath` (see
// PendingReplacement); a missing file is created. `contents` need not
// outlive the call. A full disk gives 101 and leaves nothing behind; a
// target that cannot be written gives 5, a missing folder 3. A rewrite in
// place is not atomic: a run killed during its commit() leaves the file
// part written.
Outcome prepareFileReplacement(Env& env, const std::string& hostPath,
                               std::string_view contents,
                               std::unique_ptr<PendingReplacement>* pending);

// Whether the file at `hostPath` could be replaced now, by rename or in
// place, without changing anything: it is writable, not read-only, and not
// held open in a way that stops it being replaced; a missing file may be
// made in its folder. Anything but a regular file once links are followed
// (a FIFO, a device) cannot be, and a run as root refuses a file in a
// folder, on the way through its links or at their end, that other
// accounts may write. On failure `*reason` says why in a few words
// ("read-only", "in use by another program", "a FIFO, not a file") and the
// outcome carries 5, or 3 for a missing folder or a loop of links.
Outcome checkFileReplaceable(Env& env, const std::string& hostPath,
                             std::string* reason);

// What checkFileReplaceable() would find, found by looking only, for a
// preview: the entry's kind, and Env::lookWritable() of the file or, for a
// missing one, its folder; nothing is opened for writing or made. A program
// holding the file open is not seen. `*unwritable` is set when the trouble
// is only that the file or its folder may not be written now (read-only,
// a read-only medium), not what or where the file is.
Outcome lookFileReplaceable(Env& env, const std::string& hostPath,
                            std::string* reason, bool* unwritable);

// Removes the new content that killed runs left beside the file at
// `hostPath` (beside the file its links finally name), and beside any other
// file in that folder whose name `isReplacedName` accepts: only regular
// files of the name form replacementNameFor() gives, owned by the running
// account, with one link, in that folder; no link is followed, and a run as
// root leaves a folder others may write alone. Content of a run that may
// still be going on is never touched (the earlier form, which names no
// run, only once kUnnamedLeftoverAge old). Call it only while holding the
// board's lock, so that no other run of the programs is writing any.
void removeLeftoverReplacements(
    Env& env, const std::string& hostPath,
    const std::function<bool(std::string_view fileName)>& isReplacedName);

}  // namespace bbs

#endif  // COMMON_HOST_FILE_REPLACEMENT_H_
