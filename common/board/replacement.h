// Replacing board files whole: the one way the programs write a board file
// from its whole new content (NAMES.LST, ERASING.LST, the bulletins). The
// one other write to a board file is in place, a few bytes at a time,
// through RecordFile::update(): USER.LST's changed records and STATUS.DAT's
// two count bytes, which is never replaced, so that every other byte of it
// stays as the board keeps it.
//
// The calling sequence:
//
//   Replacement replacement(env);
//   replacement.add(hostPath, "NAMES.LST", contents);  // one call a file
//   replacement.check();    // may be left out (see below)
//   replacement.prepare();
//   replacement.flush();    // may be left out: commit() flushes first
//   replacement.commit();
//
// Each step that fails says which file it failed on by failedFile(), and
// its stop is at "write " + that file's board name; any step but commit()
// that fails leaves every old file as it was, with no new content beside
// it, and the later steps then fail too. What each step guarantees, and
// what a power cut at each point leaves:
//
//   add()      Notes a file (its host path, found by the caller from the
//              board's DOS path, and its new content), in the order the
//              files go into place. Nothing is touched.
//   check()    Every file could be replaced now (checkReplaceable()),
//              found before any is touched, so that one held open or
//              read-only never leaves the others half replaced. Nothing
//              changes. A caller that made its own check just before (the
//              kill's of its erasure list) leaves it out.
//   prepare()  Each new content made ready (prepareFileReplacement()):
//              written beside its file under a name of its own
//              (replacementNameFor()), or, for a file that must be
//              rewritten in place (a second link, an owner the new file
//              cannot be given, a folder that takes no new file), the old
//              file opened and room for the content made sure of. The board
//              sees nothing new. A cut leaves at most new content beside
//              the old files, which the board's next run, of either
//              program, removes (removeBoardLeftovers()); but where the
//              host can only check for room by growing the old file and
//              putting its length back (no fallocate with
//              FALLOC_FL_KEEP_SIZE there), a cut in between can leave that
//              file longer, its end zeros.
//   flush()    Each new content written beside is on the disk itself,
//              before the caller changes anything else (the purge then
//              changes USER.LST). A cut leaves the same as after prepare().
//   commit()   Each file put in place, in order, interrupt signals held
//              back meanwhile, each flushed first unless flush() did: a
//              file written beside is renamed over the old one and its
//              folder flushed, so a cut leaves it either old or new, whole
//              (a host that refuses the rename there has it rewritten in
//              place instead); a file rewritten in place gets its content
//              from the first byte, then its end cut, so a cut, a kill or a
//              write that fails part way (a disk that filled meanwhile
//              where room could only be checked, not reserved) leaves it
//              half written: the new content's first part over the old
//              one's, or all of it followed by the old one's end. A stop at
//              one file leaves those before it put in place (placed()
//              counts them) and those after it old. Each file is put in
//              place once: a second commit() fails and changes nothing.
//
// Destroying a Replacement before commit() removes the new content made
// ready and leaves every old file as it was. Each file's part of it is a
// PendingReplacement (file_replacement.h), which knows the host only.
#ifndef COMMON_BOARD_REPLACEMENT_H_
#define COMMON_BOARD_REPLACEMENT_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/host/file_replacement.h"
#include "common/outcome.h"

namespace bbs {

// A board file to be replaced, and its new content.
struct ReplacedFile {
  std::string hostPath;
  std::string fileName;  // the board's name for it: "NAMES.LST"
  std::string contents;
};

class Replacement {
 public:
  explicit Replacement(Env& env) : env_(env) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Notes the file at `hostPath`, named `fileName` on the board, to be
  // replaced with `contents`, after the files added before it; every file
  // is added before the first step.
  void add(std::string hostPath, std::string fileName, std::string contents);

  // The steps, in this order (see above). A failure is a stop 5 (or 3) for
  // a file that cannot be replaced, 101 for a disk that cannot take it, at
  // "write " + the file's name; check()'s is explained for the sysop as
  // checkReplaceable() explains it.
  Outcome check();
  Outcome prepare();
  Outcome flush();
  Outcome commit();

  // The file the last step that failed failed on; nullptr while none has.
  const ReplacedFile* failedFile() const { return failed_; }
  // How many files commit() put in place.
  size_t placed() const { return placed_; }

 private:
  // Records that the step at file `index` gave `outcome`, at its location.
  Outcome fail(size_t index, const Outcome& outcome);

  Env& env_;
  std::vector<ReplacedFile> files_;
  std::vector<std::unique_ptr<PendingReplacement>> pending_;
  const ReplacedFile* failed_ = nullptr;
  size_t placed_ = 0;
  bool committed_ = false;
};

// Whether the file at `hostPath` could be replaced now
// (checkFileReplaceable()). A failure is a stop 5 (or 3) at "write" +
// `fileName`, explained for the sysop: "NAMES.LST cannot be replaced
// (read-only); nothing was changed."
Outcome checkReplaceable(Env& env, const std::string& hostPath,
                         const std::string& fileName);

// The same found by looking only (lookFileReplaceable()), for a preview;
// `*unwritable` as there.
Outcome lookReplaceable(Env& env, const std::string& hostPath,
                        const std::string& fileName, bool* unwritable);

// Runs `attempt` again, every 25 ms for half a second at most, while it
// fails with a file not found or access denied that says nothing more: on
// some hosts (Windows' ReplaceFileW is no single step) a file that another
// run is putting in place is missing or locked for a moment. Gives the last
// outcome.
Outcome retryWhileBeingReplaced(Env& env,
                                const std::function<Outcome()>& attempt);

}  // namespace bbs

#endif  // COMMON_BOARD_REPLACEMENT_H_
