// DOS paths on the host. The board stores directories as DOS texts such as
// C:\TG\DATA\, DATA\ or nothing, and the programs join a fixed file name to
// them. Under an emulator the board's C: is a host folder, so these paths are
// mapped onto the host file system:
//   - a backslash separates components, as a slash does;
//   - every component matches an existing host entry regardless of case, an
//     exact match first;
//   - a path with a drive letter or a leading backslash is rooted at the
//     nearest ancestor of the current directory (itself first) under which
//     it exists, which is where the emulator's drive sits;
//   - a relative path starts at the current directory, and a host path that
//     starts with "/" stands as it is.
#ifndef BBSDATA_DOS_PATH_H_
#define BBSDATA_DOS_PATH_H_

#include <string>
#include <string_view>

#include "common/env.h"
#include "common/outcome.h"

namespace bbs {

enum class PathUse {
  kOpen,    // the file must exist
  kCreate,  // the directories must exist; the file may
};

// Maps `dosPath` (directories, then a file name) onto a host path in
// `*hostPath`. For kOpen every component must exist: a missing directory
// gives error 3 and a missing file error 2. For kCreate the directories must
// exist (else 3) and the file takes the name of an existing entry that
// differs only in case, or else its upper-case name; a directory of that
// name gives 5. A path holding a NUL byte names nothing (3). The outcome
// carries no location.
Outcome resolveDosPath(Env& env, std::string_view dosPath, PathUse use,
                       std::string* hostPath);

// The file-name part of a DOS or host path: "C:\TG\DATA\USER.LST" gives
// "USER.LST". Used to name the file in a run-time stop.
std::string fileNameOf(std::string_view path);

}  // namespace bbs

#endif  // BBSDATA_DOS_PATH_H_
