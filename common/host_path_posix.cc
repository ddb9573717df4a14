// Host paths on POSIX systems: "/" separates, "/" is the root.
#include <algorithm>

#include "common/host_path.h"

namespace bbs {

std::string joinHostPath(const std::string& directory,
                         const std::string& name) {
  // An empty directory leaves the name relative, and the test for a final '/' keeps the root from
  // producing "//name".
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string hostParentDirectory(const std::string& directory) {
  const size_t slash = directory.find_last_of('/');
  // "/a/b" gives "/a", while "/a", whose only slash is at 0, gives "/" rather than an empty
  // string.
  if (slash == std::string::npos || slash == 0) return "/";
  return directory.substr(0, slash);
}

namespace {

// Empty and "." parts are dropped, so "/a//./b/" and "/a/b" both yield a, b.
std::vector<std::string> namesOf(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

}  // namespace

// Leaves *below untouched when it returns false; a path equal to the folder succeeds with an empty
// list.
bool hostPathWithin(const std::string& folder, const std::string& path,
                    std::vector<std::string>* below) {
  if (!isAbsoluteHostPath(folder) || !isAbsoluteHostPath(path)) return false;
  const std::vector<std::string> top = namesOf(folder);
  const std::vector<std::string> all = namesOf(path);
  // Whole names are compared, so "/ab" is not within "/a". The size test comes first because
  // std::equal reads top.size() names from all.
  if (all.size() < top.size() ||
      !std::equal(top.begin(), top.end(), all.begin())) {
    return false;
  }
  below->assign(all.begin() + static_cast<std::ptrdiff_t>(top.size()),
                all.end());
  return true;
}

bool isAbsoluteHostPath(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

}  // namespace bbs
