// Replacing whole files: every new content is made ready first (written
// beside its file, or, for a file that must be rewritten in place, room for
// it made sure of on the disk), put on the disk, and only then is each put
// in place, in the order given. A full disk or a stop before that point
// leaves every old file whole. A file renamed into place is whole at every
// moment; a file rewritten in place is not: a run killed, a power cut, or a
// write that fails while its new content goes in (a disk that filled
// meanwhile where room could only be checked, not reserved) leaves it half
// written, the new content's first part over the old one's, or all of it
// followed by the old one's end (prepareFileReplacement()).
#ifndef COMMON_BOARD_REPLACEMENT_H_
#define COMMON_BOARD_REPLACEMENT_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/env.h"
#include "common/host/file_replacement.h"
#include "common/outcome.h"

namespace bbs {

struct FileReplacement {
  std::string hostPath;
  std::string_view contents;
  std::string fileName;  // for the stop's location, "write NAMES.LST"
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

// Replaces each file of `files` with its contents, in order, once every one
// of them was found replaceable. A failure is a stop 101 (or 5 for a file
// that cannot be replaced) at "write" + the file's name.
Outcome replaceFilesInOrder(Env& env,
                            const std::vector<FileReplacement>& files);

// The first half of replaceFilesInOrder(): every file found replaceable,
// then each new content made ready (`*pending`, one per file), nothing put
// in place yet. Fails as replaceFilesInOrder() does.
Outcome prepareFiles(Env& env, const std::vector<FileReplacement>& files,
                     std::vector<std::unique_ptr<PendingReplacement>>* pending);

// Puts every content made ready by prepareFiles() on the disk, nothing in
// place yet; a failure is a stop 101 at "write" + the file's name, and
// leaves every old file as it was.
Outcome flushFiles(const std::vector<FileReplacement>& files,
                   std::vector<std::unique_ptr<PendingReplacement>>& pending);

// The second half: puts each content made ready by prepareFiles() in place,
// in order, interrupt signals held back meanwhile, once every one of them
// is on the disk (flushFiles()). Stops at the first that cannot be put in
// place; `*placed` counts those before it.
Outcome commitFiles(Env& env, const std::vector<FileReplacement>& files,
                    std::vector<std::unique_ptr<PendingReplacement>>& pending,
                    size_t* placed);

}  // namespace bbs

#endif  // COMMON_BOARD_REPLACEMENT_H_
