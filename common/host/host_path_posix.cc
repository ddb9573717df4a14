// Host paths on POSIX systems: "/" separates, "/" is the root.

#include "common/host/host_path.h"

namespace bbs {

std::string joinHostPath(const std::string& directory,
                         const std::string& name) {
  // An empty directory adds no separator, as "/" in front would turn a relative name into an
  // absolute one.
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string hostParentDirectory(const std::string& directory) {
  const size_t slash = directory.find_last_of('/');
  // Both "/srv" and "/" give "/", and so does a name without any slash; "/srv/tg" gives "/srv".
  if (slash == std::string::npos || slash == 0) return "/";
  return directory.substr(0, slash);
}

std::string hostFileName(const std::string& path) {
  // Without a slash, find_last_of() gives npos, and adding 1 wraps it to 0, so the whole path is
  // the name.
  return path.substr(path.find_last_of('/') + 1);
}

std::vector<std::string> hostPathNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  // A last name without a slash after it sets end to the size, and start then passes it, which
  // ends the loop. "/srv//tg/./DATA/" gives srv, tg and DATA.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

bool sameHostName(const std::string& a, const std::string& b) { return a == b; }

bool isAbsoluteHostPath(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

bool hostRootCanBeDrive() { return false; }

}  // namespace bbs
