// Replacing whole files safely: every new content is written out and
// flushed beside its file first, and only then is each put in place, in the
// order given. A full disk or a stop before that point leaves every old file
// whole; nothing is ever left truncated.
#ifndef BBSDATA_REPLACEMENT_H_
#define BBSDATA_REPLACEMENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "common/outcome.h"

namespace bbs {

struct FileReplacement {
  std::string hostPath;
  std::string_view contents;
  std::string fileName;  // for the stop's location, "write NAMES.LST"
};

// Replaces each file of `files` with its contents, in order. A failure is a
// stop 101 (or 5 for a read-only file) at "write" + the file's name.
Outcome replaceFilesInOrder(Env& env,
                            const std::vector<FileReplacement>& files);

}  // namespace bbs

#endif  // BBSDATA_REPLACEMENT_H_
