#include "common/host/drives_posix.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace bbs {

namespace {

#if defined(__linux__)
// A 32-bit build must ask for the 64-bit statvfs (_FILE_OFFSET_BITS=64): the
// 32-bit one fails, or cuts the counts, on a disk with more blocks than 32
// bits hold.
static_assert(sizeof(fsblkcnt_t) == 8, "statvfs block counts must be 64-bit");
#endif

// The mount table writes spaces, tabs, newlines and backslashes in names as
// octal escapes such as \040.
std::string unescape(std::string_view field) {
  std::string result;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
        field[i + 1] <= '7') {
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

bool isDeviceSource(const std::string& source) {
  return source.rfind("/dev/", 0) == 0;
}

// Whether a mount on `mountPoint` covers `path`: the path is the mount point
// itself or lies below it.
bool covers(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  return path.size() >= mountPoint.size() &&
         path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::optional<DriveSpace> spaceAt(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return spaceFromCounts(info.f_blocks, info.f_bavail, info.f_frsize,
                         info.f_bsize);
}

// The current directory with every link resolved, as the mount table names
// it; the path as given when it cannot be resolved.
std::string realPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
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
    if (separator + 2 >= fields.size()) continue;
    table.push_back(MountEntry{fields[0], fields[1], fields[2],
                               unescape(fields[3]), unescape(fields[4]),
                               fields[separator + 1],
                               unescape(fields[separator + 2])});
  }
  return table;
}

std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& table) {
  // The mounts that hide each one.
  std::vector<std::vector<size_t>> hiders(table.size());
  std::map<std::string, size_t> byId;
  for (size_t index = 0; index < table.size(); ++index) {
    const MountEntry& entry = table[index];
    byId.emplace(entry.id, index);
    for (size_t other = 0; other < table.size(); ++other) {
      if (other == index) continue;
      const MountEntry& cover = table[other];
      const bool samePlace = cover.mountPoint == entry.mountPoint;
      // Mounted on top of it; mounted beside it on a directory on the way
      // to it; or a shadow mount of an old kernel, beside it on the same
      // directory and mounted after it.
      if ((cover.parentId == entry.id && samePlace) ||
          (cover.parentId == entry.parentId && !samePlace &&
           covers(cover.mountPoint, entry.mountPoint)) ||
          (cover.parentId == entry.parentId && samePlace && other > index)) {
        hiders[index].push_back(other);
      }
    }
  }
  // A mount is visible when neither it nor any mount under it down to the
  // root is hidden, but for a mount hidden only by the one above it on the
  // way, mounted on top of it. A parent missing from the table lies outside
  // this process's root. A chain is walked at most as long as the table, so
  // a damaged table with a loop in it ends.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<MountEntry> visible;
  for (size_t index = 0; index < table.size(); ++index) {
    bool reachable = true;
    size_t current = index;
    size_t above = kNone;
    for (size_t step = 0; reachable && step <= table.size(); ++step) {
      for (size_t hider : hiders[current]) {
        if (hider != above) reachable = false;
      }
      const auto parent = byId.find(table[current].parentId);
      if (parent == byId.end() || parent->second == current) break;
      above = current;
      current = parent->second;
    }
    if (reachable) visible.push_back(table[index]);
  }
  return visible;
}

const MountEntry* mountHolding(const std::vector<MountEntry>& mounts,
                               const std::string& realPath) {
  const MountEntry* holding = nullptr;
  for (const MountEntry& entry : mounts) {
    if (!covers(entry.mountPoint, realPath)) continue;
    if (holding == nullptr ||
        entry.mountPoint.size() > holding->mountPoint.size()) {
      holding = &entry;
    }
  }
  return holding;
}

bool FileSystemsSeen::firstOf(const MountEntry& entry) {
  // Either the major:minor or the device seen before makes a repeat.
  bool first = devices_.insert(entry.device).second;
  if (isDeviceSource(entry.source)) {
    first = sources_.insert(entry.source).second && first;
  }
  return first;
}

std::vector<MountEntry> hostMountTable() {
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream text;
  text << file.rdbuf();
  return parseMountTable(text.str());
}

std::vector<std::string> otherDriveMountPoints(
    const std::vector<MountEntry>& table, const std::string& boardPath) {
  const std::vector<MountEntry> visible = visibleMounts(table);
  FileSystemsSeen seen;
  if (const MountEntry* board = mountHolding(visible, boardPath)) {
    seen.firstOf(*board);
  }
  std::vector<std::string> mountPoints;
  for (const MountEntry& entry : visible) {
    if (!isDeviceSource(entry.source)) continue;
    if (isPseudoFileSystem(entry.type)) continue;
    if (!seen.firstOf(entry)) continue;
    mountPoints.push_back(entry.mountPoint);
  }
  return mountPoints;
}

DriveSpace spaceFromCounts(uint64_t blocks, uint64_t availableBlocks,
                           uint64_t fragmentSize, uint64_t blockSize) {
  const uint64_t unit = fragmentSize != 0 ? fragmentSize : blockSize;
  return DriveSpace{blocks * unit, availableBlocks * unit};
}

std::vector<DriveSpace> surveyHostDrives(const std::string& currentDirectory) {
  std::vector<DriveSpace> drives;
  const std::optional<DriveSpace> boardDrive = spaceAt(currentDirectory);
  if (!boardDrive) return drives;
  drives.push_back(*boardDrive);

  for (const std::string& mountPoint :
       otherDriveMountPoints(hostMountTable(), realPath(currentDirectory))) {
    if (const std::optional<DriveSpace> space = spaceAt(mountPoint)) {
      drives.push_back(*space);
    }
  }
  return drives;
}

}  // namespace bbs
