// Host paths on Windows: "\" (or "/") separates, a drive's root such as
// "D:\" is the top, and names compare regardless of case.
#include <algorithm>

#include "common/host/host_path.h"

namespace bbs {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the root at the start of `path`: "D:\" is 3, "\\server\share\"
// its whole length, and 0 when there is none.
size_t rootLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    // "D:TG" has the root "D:", of length 2, since without a separator the path is relative to
    // that drive's current folder.
    return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      // The second separator after the leading pair closes the share name: "\\srv\share\tg" gives
      // 12, the length of "\\srv\share\". A share with nothing after it is all root.
      if (isSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  return path.empty() || !isSeparator(path[0]) ? 0 : 1;
}

}  // namespace

std::string joinHostPath(const std::string& directory,
                         const std::string& name) {
  if (directory.empty()) return name;
  return isSeparator(directory.back()) ? directory + name
                                       : directory + "\\" + name;
}

std::string hostFileName(const std::string& path) {
  return path.substr(path.find_last_of("\\/") + 1);
}

std::string hostParentDirectory(const std::string& directory) {
  const size_t root = rootLength(directory);
  std::string path = directory;
  while (path.size() > root && isSeparator(path.back())) path.pop_back();
  // Trailing separators are gone by now, as otherwise "D:\TG\" would give "D:\TG", the same
  // folder. For "D:\TG" the last separator is at 2, inside the root of length 3, so the parent is
  // "D:\"; "D:\TG\DATA" gives "D:\TG".
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos || separator < root) {
    return directory.substr(0, root);
  }
  return path.substr(0, std::max(separator, root));
}

namespace {

// Only a to z change, whatever the locale; bytes of other letters stay as they are, so names
// differing in the case of such a letter compare as different.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::vector<std::string> hostPathNames(const std::string& path) {
  const size_t root = rootLength(path);
  std::string top = upperAscii(path.substr(0, root));
  for (char& c : top) {
    if (c == '/') c = '\\';
  }
  // The root is entered even when it is empty, so the result has at least one element and a caller
  // may take front(). With its case and slashes made uniform, "d:/" and "D:\" give the same top.
  std::vector<std::string> names{top};
  std::string name;
  for (size_t i = root; i <= path.size(); ++i) {
    // The loop goes one step past the last character so that a name ended by the end of the path
    // is entered as well.
    if (i == path.size() || isSeparator(path[i])) {
      if (!name.empty() && name != ".") names.push_back(name);
      name.clear();
    } else {
      name.push_back(path[i]);
    }
  }
  return names;
}

bool sameHostName(const std::string& a, const std::string& b) {
  return upperAscii(a) == upperAscii(b);
}

bool isAbsoluteHostPath(std::string_view path) {
  const std::string text(path);
  // A root of 3 or more takes in "D:\", while "D:" (2) and a single leading separator (1) still
  // depend on the current folder or drive. The second test is needed for a bare "\\", whose root
  // is only 2 long.
  return rootLength(text) >= 3 ||
         (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]));
}

bool hostRootCanBeDrive() { return true; }

}  // namespace bbs
