/*
 * Surveys the mounted file systems of a POSIX host and measures each one that counts as a drive.
 * surveyHostDrives() measures the current directory's file system first, then reads the kernel's
 * mount table, has parseMountTable() split it into entries and otherDriveMountPoints() pick the
 * other disks, and measures those in turn. Position in the result decides the drive letter, so the
 * current directory's entry has to come first. A mount point that cannot be measured is left out,
 * and later drives move up one place.
 */
#include "common/drives_posix.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <set>
#include <sstream>

namespace bbs {

namespace {

// The mount table writes spaces, tabs, newlines and backslashes in names as
// octal escapes such as \040.
std::string unescape(std::string_view field) {
  std::string result;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
        field[i + 1] <= '7') {
      // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                        (field[i + 3] - '0');
      result.push_back(static_cast<char>(value));
      i += 3;
    } else {
      result.push_back(field[i]);
    }
  }
  return result;
}

bool isPseudoFileSystem(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "proc",   "sysfs",     "tmpfs",    "devtmpfs",   "devpts",
      "cgroup", "cgroup2",   "overlay",  "squashfs",   "autofs",
      "mqueue", "hugetlbfs", "debugfs",  "tracefs",    "securityfs",
      "pstore", "bpf",       "configfs", "fusectl",    "binfmt_misc",
      "ramfs",  "nsfs",      "efivarfs", "rpc_pipefs", "selinuxfs"};
  return kPseudo.count(type) > 0;
}

std::optional<DriveSpace> spaceAt(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // Block counts are in units of f_frsize; f_bsize stands in where a file system reports that as
  // zero.
  const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  return DriveSpace{static_cast<uint64_t>(info.f_blocks) * unit,
                    static_cast<uint64_t>(info.f_bavail) * unit};
}

}  // namespace

std::vector<MountEntry> parseMountTable(std::string_view text) {
  std::vector<MountEntry> table;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // id, parent, major:minor, root, mount point, options, optional
    // fields..., "-", type, source, super options
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // Type and source must both follow the "-". A line with too few fields, or with no "-" at all,
    // ends here too, because the search then stops at or beyond the last field.
    if (separator + 2 >= fields.size()) continue;
    table.push_back(MountEntry{fields[2], unescape(fields[3]),
                               unescape(fields[4]), fields[separator + 1],
                               unescape(fields[separator + 2])});
  }
  return table;
}

std::vector<std::string> otherDriveMountPoints(
    const std::vector<MountEntry>& table, const std::string& boardDevice) {
  std::vector<std::string> mountPoints;
  std::set<std::string> seenDevices = {boardDevice};
  for (const MountEntry& entry : table) {
    if (entry.source.rfind("/dev/", 0) != 0) continue;
    if (isPseudoFileSystem(entry.type)) continue;
    if (entry.root != "/") continue;  // a bind mount of part of a disk
    // insert() reports false for a device already in the set, which starts with the board's own.
    // With 8:17 mounted at /srv/files and again at /mnt/again, only the first is kept.
    if (!seenDevices.insert(entry.device).second) continue;
    mountPoints.push_back(entry.mountPoint);
  }
  return mountPoints;
}

std::vector<DriveSpace> surveyHostDrives(const std::string& currentDirectory) {
  std::vector<DriveSpace> drives;
  const std::optional<DriveSpace> boardDrive = spaceAt(currentDirectory);
  // Without a measurement for C: the list stays empty, since otherwise another disk would take the
  // first place.
  if (!boardDrive) return drives;
  drives.push_back(*boardDrive);

  struct stat info {};
  std::string boardDevice;
  if (::stat(currentDirectory.c_str(), &info) == 0) {
    boardDevice = std::to_string(major(info.st_dev)) + ":" +
                  std::to_string(minor(info.st_dev));
  }
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream text;
  text << file.rdbuf();
  for (const std::string& mountPoint :
       otherDriveMountPoints(parseMountTable(text.str()), boardDevice)) {
    if (const std::optional<DriveSpace> space = spaceAt(mountPoint)) {
      drives.push_back(*space);
    }
  }
  return drives;
}

}  // namespace bbs
