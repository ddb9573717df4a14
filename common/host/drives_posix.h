// The host's disks as DOS drives, for POSIX hosts: C: is the file system
// mounted where the board directory lies; D:, E: and onward are the host's
// other disk file systems, those mounted from a device under /dev, in
// mount-table order, each device once however often and in however many
// parts (bind mounts, btrfs subvolumes) it is mounted. A mount hidden by
// another mounted over it, on the same directory or on one above it, is left
// out.
#ifndef COMMON_HOST_DRIVES_POSIX_H_
#define COMMON_HOST_DRIVES_POSIX_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// One line of the mount table, as the kernel lists it in
// /proc/self/mountinfo.
struct MountEntry {
  std::string id;          // the mount's own number
  std::string parentId;    // the mount it is mounted on
  std::string device;      // major:minor of the file system, the same for
                           // every mount of it, subvolumes included
  std::string root;        // the part of the file system that is mounted
  std::string mountPoint;  // where it is mounted
  std::string type;        // file system type, such as ext4 or tmpfs
  std::string source;      // such as /dev/sda1
};

// Parses the text of /proc/self/mountinfo, in its order; lines that do not
// parse are skipped.
std::vector<MountEntry> parseMountTable(std::string_view text);

// The mounts of `table` that paths still reach, in table order: every one
// but those hidden by another mount, which is mounted on top of it on the
// same directory, or on its parent on a directory above it (or, on old
// kernels, beside it on the same directory, later in the table), and those
// mounted on a hidden mount.
std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& table);

// The mount of `mounts` that holds `realPath`, an absolute path without
// symbolic links: the one whose mount point is the longest that is the path
// itself or a directory above it. Null when none is (an empty table).
const MountEntry* mountHolding(const std::vector<MountEntry>& mounts,
                               const std::string& realPath);

// Tells the file systems of mounts apart as the drives are told apart:
// two mounts are of one file system when they share a major:minor, or a
// source device under /dev.
class FileSystemsSeen {
 public:
  // Whether `entry` is of a file system no mount given before was of.
  bool firstOf(const MountEntry& entry);

 private:
  std::set<std::string> devices_;
  std::set<std::string> sources_;
};

// The host's mount table, from /proc/self/mountinfo; empty where there is
// none.
std::vector<MountEntry> hostMountTable();

// The mount points that become D:, E: and onward, in table order, for a
// board whose directory has the real path `boardPath`: visible disk file
// systems mounted from /dev/..., not pseudo file systems, one mount point for
// each file system, known by its major:minor or by its source device, and
// none for the file system of C: (the visible mount holding `boardPath`).
std::vector<std::string> otherDriveMountPoints(
    const std::vector<MountEntry>& table, const std::string& boardPath);

// A drive's size and available bytes from the counts statvfs gives:
// `blocks` (f_blocks) and `availableBlocks` (f_bavail) are in units of
// `fragmentSize` (f_frsize), or of `blockSize` (f_bsize) where a host
// reports no fragment size. Kept in 64 bits throughout, so a disk of many
// terabytes is right on a 32-bit host as well.
DriveSpace spaceFromCounts(uint64_t blocks, uint64_t availableBlocks,
                           uint64_t fragmentSize, uint64_t blockSize);

// Size and available bytes of C: (the file system of `currentDirectory`)
// and of every other drive, in drive order. Empty when the current
// directory's file system cannot be asked.
std::vector<DriveSpace> surveyHostDrives(const std::string& currentDirectory);

}  // namespace bbs

#endif  // COMMON_HOST_DRIVES_POSIX_H_
