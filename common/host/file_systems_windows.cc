// File systems on Windows, by the drive or share a path starts with.
#include <algorithm>

#include "common/host/file_systems.h"
#include "common/host/host_path.h"

namespace bbs {

std::vector<bool> firstOnTheirFileSystems(
    Env& env, const std::vector<std::string>& folders) {
  std::vector<std::string> seen;
  std::vector<bool> first;
  for (const std::string& folder : folders) {
    const std::string real = env.realPath(folder);
    if (real.empty()) {
      first.push_back(true);
      continue;
    }
    const std::string top = hostPathNames(real).front();
    const bool isNew = std::none_of(
        seen.begin(), seen.end(),
        [&top](const std::string& s) { return sameHostName(s, top); });
    if (isNew) seen.push_back(top);
    first.push_back(isNew);
  }
  return first;
}

}  // namespace bbs
