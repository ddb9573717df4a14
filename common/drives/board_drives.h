// Where the emulator's drives are for this board, found once per run: the
// emulator's own drive map (drive_map.h) first, and without one the folder
// that must be the board's C:, found from the board's directories in a way
// that can never land on another board.
#ifndef COMMON_DRIVES_BOARD_DRIVES_H_
#define COMMON_DRIVES_BOARD_DRIVES_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// The environment variable that names the emulator's configuration file,
// or several, separated by configurationListSeparator().
inline constexpr char kConfigurationVariable[] = "DOSBOX_CONF";

// The configuration files DOSBOX_CONF names, in order, empty names left
// out; none when it is not set.
std::vector<std::string> namedConfigurationFiles(Env& env);

// Finds the drives for the board whose STATUS.DAT holds `dataDirectory`
// and `bulletinDirectory`:
//   1. the configuration files DOSBOX_CONF names, joined in order; each
//      must exist and one of their drives must hold the board directory, or
//      the run stops;
//   2. else the files DOSBox may read by itself: a dosbox.conf in the board
//      directory or a folder above it (up to the home folder when the board
//      lies in it), whose relative paths count from its folder, and the
//      usual per-user files. Those whose drives hold the board directory
//      must place the board's drives alike, or the run stops, giving the
//      DOSBOX_CONF values to choose from;
//   3. else, without a map, findDriveC.
// A map whose lines for the board's drives only running could tell (see
// readDriveMap) stops the run. A stop carries 3 (path not found), a line
// for the sysop, and no location.
Outcome findBoardDrives(Env& env, std::string_view dataDirectory,
                        std::string_view bulletinDirectory, DriveRoot* root);

// Without a map: the folder that is the board's C:, from the data
// directory, or from the bulletin directory when the data directory is
// relative, names another drive or is found nowhere. A folder qualifies
// when it is the board directory or one above it (the host's root only
// where it can be a drive: a Windows drive's root, never POSIX's "/") and
// the whole directory exists under it. One that qualifies is taken;
// of several, the one from which the board directory's own path is a
// non-empty leading part of the directory (C/TG for C:\TG\DATA\). Not
// exactly one of those stops the run, naming the folders. Neither
// directory giving a folder leaves `*root` empty.
Outcome findDriveC(Env& env, std::string_view dataDirectory,
                   std::string_view bulletinDirectory, DriveRoot* root);

// A line for the sysop when `dosDirectory` lies on a drive the run cannot
// place ("D: is not a drive /home/bbs/.dosbox/dosbox-0.74-3.conf mounts;
// nothing was changed."); empty when its drive is placed.
std::string unplacedDriveNote(const DriveRoot& root,
                              std::string_view dosDirectory);

// `outcome` with unplacedDriveNote as its explanation, when it is a stop 3
// and the note is not empty.
Outcome explainedDrive(const DriveRoot& root, std::string_view dosDirectory,
                       const Outcome& outcome);

}  // namespace bbs

#endif  // COMMON_DRIVES_BOARD_DRIVES_H_
