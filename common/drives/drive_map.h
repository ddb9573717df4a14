// The emulator's drive map: which host folder each DOS drive is, as the
// [autoexec] section of a DOSBox configuration file (DOSBox, DOSBox
// Staging, DOSBox-X) mounts them with lines such as
//   mount c ~/dos
//   mount d "/srv/bbs files" -t cdrom
//   imgmount e /srv/games.iso -t iso
// The file is written by the board's sysop, or by the board's own account:
// it is read as text, never run, and a mount counts only once its folder or
// image is found on the host.
#ifndef COMMON_DRIVES_DRIVE_MAP_H_
#define COMMON_DRIVES_DRIVE_MAP_H_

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
  std::string file;       // the configuration file that holds the line
  int lineNumber = 0;     // its line in that file, from 1
  bool afterDriveChange = false;  // a line before it changed the current drive
};

// A line of [autoexec] whose effect only running it can tell: a condition
// (if), a jump or its label (goto, :label), a call, a choice, or a line
// holding a %variable%.
struct UncertainLine {
  std::string file;
  int lineNumber = 0;
  std::string what;         // "if", "goto", "label", "%variable%", ...
  size_t mountsBefore = 0;  // the mount lines that come before it
};

// The [autoexec] section of one or more configuration files, joined in the
// order they are read as DOSBox joins the files given to it with -conf.
struct Autoexec {
  std::vector<MountCommand> mounts;
  std::vector<UncertainLine> uncertain;
  bool exited = false;        // an exit line ran: nothing after it does
  bool driveChanged = false;  // a line changed the current drive
};

// Adds the [autoexec] lines of configuration text `configuration`, read
// from `file`, to `*autoexec`, as DOSBox 0.74 reads and runs them. Lines
// are trimmed of spaces, tabs and CR; a line starting with # or % is a
// comment in every section; a header [NAME] (anything after the bracket
// ignored) opens the section NAME only when DOSBox knows that section, and
// otherwise leaves the current one open, so "[ autoexec ]" is not
// autoexec. Commands match regardless of case; the name ends at a space, a
// tab, '/' or '='; a mount's words are separated by spaces only, so a tab
// inside its words makes the line fail, as in DOSBox. rem and :: lines are
// passed over; an exit ends the section; a mount of an overlay (-t overlay)
// adds no drive.
void readAutoexec(std::string_view configuration, const std::string& file,
                  Autoexec* autoexec);

// The drives `commands` leave mounted, in letter order, as the emulator
// mounts them: the first mount of a letter stands (a second is refused
// until mount -u frees the letter); a folder or image that does not exist
// is refused and leaves the letter free. A leading "~" is `home`; a
// relative path counts from folder `start` (the folder DOSBox is started
// in), and is refused when `start` is empty.
std::vector<MountedDrive> mountDrives(Env& env,
                                      const std::vector<MountCommand>& commands,
                                      const std::string& home,
                                      const std::string& start);

// The home folder "~" stands for: $HOME, else %USERPROFILE%; empty when
// neither is set.
std::string homeFolder(Env& env);

enum class MapReading {
  kUsed,        // a drive holds the board directory: `*root` is set
  kUnreadable,  // a file cannot be read: `*note` names it
  kNotHolding,  // none of its drives holds the board directory
  kUncertain,   // a line the board's drives depend on can be told only by
                // running it, or a file must not be followed (as root, one
                // another account may write): `*note` is the reason for
                // the sysop
};

// The configuration files a map is read from, joined in order, and the
// folder DOSBox is started in when it reads them by itself (empty when
// that cannot be known, as for files it is given).
struct MapFiles {
  std::vector<std::string> files;
  std::string start;
};

// Reads the drive map of `map` into `*root`, when one of its drives holds
// the board directory (the current directory, as the shell names it or
// with its links resolved). The board's drive is the data directory's
// letter `dataLetter` when that drive holds the board directory, else the
// first drive that does. The map is uncertain when, for the board's drive
// or the letter `dataLetter` or `bulletinLetter` names, a line whose
// effect only running can tell comes before a mount of that letter, or a
// mount of it has a relative path that cannot be placed (no `start`, or
// the current drive was changed before it).
MapReading readDriveMap(Env& env, const MapFiles& map, char dataLetter,
                        char bulletinLetter, DriveRoot* root,
                        std::string* note);

// The files of folder `folder` whose names start with `prefix` and end with
// `suffix` (regardless of case), the highest name first, so that the
// newest version's file comes before older ones.
std::vector<std::string> filesNamedLike(Env& env, const std::string& folder,
                                        std::string_view prefix,
                                        std::string_view suffix);

// How the emulator that reads configuration file `file` reads host names
// outside ASCII: as code page 437 letters for DOSBox Staging's and
// DOSBox-X's own files, known by their name and folder (dosbox-staging*.conf
// in a folder named dosbox, dosbox-x*.conf in one named dosbox-x, in any
// case), which those emulators convert from UTF-8; byte by byte, as DOSBox
// 0.74 reads them, for every other file, whatever way the run found it.
HostNameLetters hostNameLettersOf(const std::string& file);

// The usual per-user configuration files of DOSBox, DOSBox Staging and
// DOSBox-X on this host, in the order they are tried; one file per host
// platform.
std::vector<std::string> usualConfigurationFiles(Env& env);

// What separates the files of a list of them, as DOSBOX_CONF may give
// one: ':' on POSIX hosts, ';' on Windows.
char configurationListSeparator();

}  // namespace bbs

#endif  // COMMON_DRIVES_DRIVE_MAP_H_
