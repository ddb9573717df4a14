// DOS paths on the host. The board stores directories as DOS texts such as
// C:\TG\DATA\, DATA\ or nothing, and the programs join a fixed file name to
// them. Under an emulator the board's C: is a host folder, so these paths are
// mapped onto the host file system:
//   - a backslash separates components, as a slash does;
//   - every component matches an existing host entry regardless of case, an
//     exact match first;
//   - a trailing dot or trailing spaces in a name are ignored, as on DOS;
//   - a path with a drive letter or a leading backslash lies under the
//     emulator's drive root. That root is found once per run from the data
//     directory (DriveRoot): the nearest folder, from the current directory
//     upward, under which the whole data directory exists. Every path on
//     that drive is then looked up under it and nowhere else, so a second
//     board further up the tree is never touched;
//   - without such a root, a rooted path is looked up from the current
//     directory upward as well: the nearest folder under which it exists,
//     preferring one that already holds the file;
//   - a relative path starts at the current directory, and a host path that
//     starts with "/" stands as it is.
#ifndef BBSDATA_DOS_PATH_H_
#define BBSDATA_DOS_PATH_H_

#include <string>
#include <string_view>

#include "common/env.h"
#include "common/outcome.h"

namespace bbs {

// The host folder that stands for the emulator's drive in this run.
struct DriveRoot {
  // The data directory's drive letter in upper case; 0 when it names none
  // (a path with only a leading backslash).
  char letter = 0;
  // The folder; empty when the data directory gives no root.
  std::string hostPath;

  bool found() const { return !hostPath.empty(); }
};

// Finds the drive root from `dataDirectory`, as stored in STATUS.DAT: the
// nearest folder, from the current directory upward, under which every
// directory of it exists. It gives none when the data directory is
// relative, empty, a host path or the drive's root itself, or when no such
// folder exists.
DriveRoot findDriveRoot(Env& env, std::string_view dataDirectory);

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
// carries no location. A rooted path on the drive of a found `root` (the
// same letter, or no letter) is looked up under that root only.
Outcome resolveDosPath(Env& env, const DriveRoot& root,
                       std::string_view dosPath, PathUse use,
                       std::string* hostPath);

// As above, for a run without a drive root.
Outcome resolveDosPath(Env& env, std::string_view dosPath, PathUse use,
                       std::string* hostPath);

// The host folder of DOS directory `dosDirectory` (with its own trailing
// separator, or empty for the current directory), found as a file in it
// would be created. Fails with 3 when it does not exist.
Outcome resolveDosDirectory(Env& env, const DriveRoot& root,
                            std::string_view dosDirectory,
                            std::string* hostPath);

// The file-name part of a DOS or host path: "C:\TG\DATA\USER.LST" gives
// "USER.LST". Used to name the file in a run-time stop.
std::string fileNameOf(std::string_view path);

}  // namespace bbs

#endif  // BBSDATA_DOS_PATH_H_
