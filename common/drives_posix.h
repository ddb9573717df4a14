// The host's disks as DOS drives, for POSIX hosts: C: is the file system that
// holds the board's current directory; D:, E: and onward are the host's other
// local disk file systems, those mounted from a block device, in mount-table
// order, each device once.
#ifndef BBSDATA_DRIVES_POSIX_H_
#define BBSDATA_DRIVES_POSIX_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"

namespace bbs {

// One line of the mount table, as the kernel lists it in
// /proc/self/mountinfo.
struct MountEntry {
  std::string device;      // major:minor
  std::string root;        // the part of the file system that is mounted
  std::string mountPoint;  // where it is mounted
  std::string type;        // file system type, such as ext4 or tmpfs
  std::string source;      // such as /dev/sda1
};

// Parses the text of /proc/self/mountinfo; lines that do not parse are
// skipped.
std::vector<MountEntry> parseMountTable(std::string_view text);

// The mount points that become D:, E: and onward: disk file systems mounted
// from /dev/..., skipping pseudo file systems, bind mounts, repeated mounts of
// one device and the device of C: (`boardDevice`).
std::vector<std::string> otherDriveMountPoints(
    const std::vector<MountEntry>& table, const std::string& boardDevice);

// Size and available bytes (f_blocks and f_bavail times f_frsize) of C: and
// every other drive, in drive order.
std::vector<DriveSpace> surveyHostDrives(const std::string& currentDirectory);

}  // namespace bbs

#endif  // BBSDATA_DRIVES_POSIX_H_
