// DOS paths on the host. The board stores directories as DOS texts such as
// C:\TG\DATA\, DATA\ or nothing, and the programs join a fixed file name to
// them. Under an emulator each DOS drive is a host folder, and every path
// stays on its drive, as on DOS:
//   - "\" and "/" both separate, and a path that starts with either, or
//     with a drive letter, starts at the drive's own folder, never at the
//     host's root; no stored text names a host path directly;
//   - ".." at a drive's root stays at the root;
//   - a letter the run cannot place (one the emulator's configuration does
//     not mount, or any but the board's own without a configuration, or a
//     disk image) is "path not found" (3);
//   - a relative path starts at the board directory (the current one);
//   - each name is found as the emulator finds it: upper case, cut to 8.3,
//     a trailing dot or trailing spaces ignored, and matched against the
//     DOS names the emulator gives the folder's entries (dosbox_names.h),
//     aliases such as TELEGA~1 included, letters outside ASCII as the
//     configuration's emulator reads them (DriveRoot::hostNameLetters).
// The path layer only looks at folders and names; it opens no file.
#ifndef COMMON_DRIVES_DOS_PATH_H_
#define COMMON_DRIVES_DOS_PATH_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/drives/dosbox_names.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// One drive of the emulator.
struct MountedDrive {
  char letter = 0;        // upper case
  std::string hostPath;   // its folder; empty for a disk image
  bool readOnly = false;  // mounted as a CD-ROM or floppy drive
  bool image() const { return hostPath.empty(); }
};

// Where the emulator's drives are in this run: every drive of the
// emulator's configuration (mapFile), or, without one, only the board's own
// drive, C:, found from the board's directories (findBoardDrives(),
// board_drives.h). Empty when neither gave a drive: then only relative
// paths lead anywhere.
struct DriveRoot {
  std::vector<MountedDrive> drives;  // in letter order
  // The drive that holds the board directory, 0 when none is known; a
  // rooted path without a letter lies on it.
  char currentLetter = 0;
  // The host names from that drive's folder down to the board directory.
  std::vector<std::string> boardFolders;
  // The configuration file the drives come from; empty without one.
  std::string mapFile;
  // How the emulator of that file reads host names outside ASCII; with no
  // file to tell, either way, code page 437 letters first. DOSBox 0.74
  // (kHostBytes) opens no entry through a DOS name outside ASCII: it hands
  // such a name to the host as it is, and no entry bears it there.
  std::optional<HostNameLetters> hostNameLetters;

  bool found() const { return currentLetter != 0; }
  // The drive of `letter`, or null.
  const MountedDrive* drive(char letter) const;
};

enum class PathUse {
  kOpen,    // the file must exist
  kCreate,  // the directories must exist; the file may
};

// Maps `dosPath` (directories, then a file name) onto a host path in
// `*hostPath`. For kOpen every component must exist: a missing directory
// gives 3 and a missing file 2. For kCreate the directories must exist
// (else 3) and the file takes the name of the existing entry DOS finds by
// that name, or else its upper-case name; a directory of that name, or a
// read-only drive, gives 5. A path holding a NUL byte, or a name with two
// dots, names nothing (3). The outcome carries no location.
Outcome resolveDosPath(Env& env, const DriveRoot& root,
                       std::string_view dosPath, PathUse use,
                       std::string* hostPath);

// The host folder of DOS directory `dosDirectory` (with its own trailing
// separator, or empty for the current directory). Fails with 3 when it does
// not exist.
Outcome resolveDosDirectory(Env& env, const DriveRoot& root,
                            std::string_view dosDirectory,
                            std::string* hostPath);

// A DOS directory taken apart: its drive letter (upper case, 0 for none),
// whether it is rooted (a letter or a leading separator) and its names as
// DOS reads them. False when the text names nothing.
struct DosDirectory {
  char letter = 0;
  bool rooted = false;
  std::vector<std::string> names;
};
bool parseDosDirectory(std::string_view text, DosDirectory* directory);

// The host folder that `names` lead to from `base`, each found as DOS
// finds it ("." stays, ".." never climbs above `base`); false when one is
// missing or is no folder.
bool walkDosNames(Env& env, const std::string& base,
                  const std::vector<std::string>& names, std::string* reached);

// The file-name part of a DOS or host path: "C:\TG\DATA\USER.LST" gives
// "USER.LST". Used to name the file in a run-time stop.
std::string fileNameOf(std::string_view path);

}  // namespace bbs

#endif  // COMMON_DRIVES_DOS_PATH_H_
