#include "common/host/extended_attributes_posix.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace bbs {

namespace {

// The attribute names of the file at `path`, each ending in a zero byte;
// false when they cannot be read. A file system without extended
// attributes gives none.
bool attributeNames(const std::string& path, std::vector<char>* names) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
      names->clear();
      return errno == ENOTSUP;
    }
    names->resize(static_cast<size_t>(size));
    if (size == 0) return true;
    const ssize_t got =
        ::llistxattr(path.c_str(), names->data(), names->size());
    if (got >= 0) {
      names->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // else it grew meanwhile: again
  }
  return false;
}

// The value of attribute `name` of the file at `path`.
bool attributeValue(const std::string& path, const char* name,
                    std::vector<char>* value) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<size_t>(size));
    if (size == 0) return true;
    const ssize_t got =
        ::lgetxattr(path.c_str(), name, value->data(), value->size());
    if (got >= 0) {
      value->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

bool copyExtendedAttributes(const std::string& path, int descriptor) {
  std::vector<char> names;
  if (!attributeNames(path, &names)) return false;
  std::vector<char> value;
  for (size_t start = 0; start < names.size();) {
    const std::string_view name(names.data() + start);
    start += name.size() + 1;
    if (name.empty()) continue;
    const std::string key(name);
    if (!attributeValue(path, key.c_str(), &value) ||
        ::fsetxattr(descriptor, key.c_str(), value.data(), value.size(), 0) !=
            0) {
      return false;
    }
  }
  return true;
}

}  // namespace bbs
