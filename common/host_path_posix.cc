// Host paths on POSIX systems: "/" separates, "/" is the root.
#include "common/host_path.h"

namespace bbs {

std::string joinHostPath(const std::string& directory,
                         const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string hostParentDirectory(const std::string& directory) {
  const size_t slash = directory.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return directory.substr(0, slash);
}

bool isHostAbsolutePath(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

}  // namespace bbs
