// The emulator's drive map: which host folder each DOS drive is, as the
// [autoexec] section of a DOSBox configuration file (DOSBox, DOSBox
// Staging, DOSBox-X) mounts them with lines such as
//   mount c ~/dos
//   mount d "/srv/bbs files" -t cdrom
//   imgmount e /srv/games.iso -t iso
// The file is written by the board's sysop, or by the board's own account:
// it is read as text, never run, and a mount counts only once its folder or
// image is found on the host.
#ifndef BBSDATA_DRIVE_MAP_H_
#define BBSDATA_DRIVE_MAP_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/drives/dos_path.h"
#include "common/host/env.h"

namespace bbs {

// One mount line of [autoexec], as written.
struct MountCommand {
  char letter = 0;        // upper case
  std::string path;       // as written, quotes taken off; "~" not expanded
  bool image = false;     // imgmount: a disk image
  bool readOnly = false;  // -t cdrom, -t floppy, -ro
  bool unmount = false;   // mount -u LETTER
};

// The mount lines of the [autoexec] section of configuration text, in
// order. Section names and commands match regardless of case; comment lines
// (#, %, rem, ::) and every other command are passed over, and so is a mount
// of an overlay (-t overlay), which adds no drive.
std::vector<MountCommand> parseAutoexecMounts(std::string_view configuration);

// The drives `commands` leave mounted, in letter order, as the emulator
// mounts them: the first mount of a letter stands (a second is refused
// until mount -u frees the letter); a folder or image that does not exist,
// or a relative path, is refused and leaves the letter free. A leading "~"
// is `home`.
std::vector<MountedDrive> mountDrives(Env& env,
                                      const std::vector<MountCommand>& commands,
                                      const std::string& home);

// The home folder "~" stands for: $HOME, else %USERPROFILE%; empty when
// neither is set.
std::string homeFolder(Env& env);

enum class MapReading {
  kUsed,        // a drive holds the board directory: `*root` is set
  kUnreadable,  // the file cannot be read
  kNotHolding,  // none of its drives holds the board directory
};

// Reads the drive map of configuration file `hostPath` into `*root`, when
// one of its drives holds the board directory (the current directory, as
// the shell names it or with its links resolved). The board's drive is the
// data directory's letter `dataLetter` when that drive holds the board
// directory, else the first drive that does.
MapReading readDriveMap(Env& env, const std::string& hostPath, char dataLetter,
                        DriveRoot* root);

// The files of folder `folder` whose names start with `prefix` and end with
// `suffix` (regardless of case), the highest name first, so that the
// newest version's file comes before older ones.
std::vector<std::string> filesNamedLike(Env& env, const std::string& folder,
                                        std::string_view prefix,
                                        std::string_view suffix);

// The usual per-user configuration files of DOSBox, DOSBox Staging and
// DOSBox-X on this host, in the order they are tried; one file per host
// platform.
std::vector<std::string> usualConfigurationFiles(Env& env);

}  // namespace bbs

#endif  // BBSDATA_DRIVE_MAP_H_
