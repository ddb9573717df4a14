// File systems on POSIX hosts, from the mount table.
#include "common/host/drives_posix.h"
#include "common/host/file_systems.h"

namespace bbs {

std::vector<bool> firstOnTheirFileSystems(
    Env& env, const std::vector<std::string>& folders) {
  const std::vector<MountEntry> visible = visibleMounts(hostMountTable());
  FileSystemsSeen seen;
  std::vector<bool> first;
  for (const std::string& folder : folders) {
    const std::string real = env.realPath(folder);
    const MountEntry* mount =
        real.empty() ? nullptr : mountHolding(visible, real);
    // A folder without a real path, or one that no mount is found for, gives true and leaves seen
    // untouched, because || then skips firstOf(); two such folders in a row both count as first.
    first.push_back(mount == nullptr || seen.firstOf(*mount));
  }
  return first;
}

}  // namespace bbs
