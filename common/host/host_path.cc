/*
 * Compares absolute paths name by name, not as text, so "/srv/tg" holds "/srv/tg/DATA" but not
 * "/srv/tgx"; splitting and name comparison come from the host's own primitives.
 */
#include "common/host/host_path.h"

#include <algorithm>

namespace bbs {

bool hostPathWithin(const std::string& folder, const std::string& path,
                    std::vector<std::string>* below) {
  if (!isAbsoluteHostPath(folder) || !isAbsoluteHostPath(path)) return false;
  const std::vector<std::string> top = hostPathNames(folder);
  const std::vector<std::string> all = hostPathNames(path);
  // The size test must come first, as std::equal reads top.size() names from `all`. On false,
  // `*below` keeps its old content.
  if (all.size() < top.size() ||
      !std::equal(top.begin(), top.end(), all.begin(), sameHostName)) {
    return false;
  }
  below->assign(all.begin() + static_cast<std::ptrdiff_t>(top.size()),
                all.end());
  return true;
}

}  // namespace bbs
