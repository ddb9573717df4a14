// Host path primitives, one file per host platform: how a directory and a
// name are joined, what a directory's parent is, and which texts are host
// paths that stand as they are. The DOS path mapping is built on these.
#ifndef BBSDATA_HOST_PATH_H_
#define BBSDATA_HOST_PATH_H_

#include <string>
#include <string_view>

namespace bbs {

// `name` inside `directory`.
std::string joinHostPath(const std::string& directory, const std::string& name);

// The directory that holds `directory`; a root is its own parent.
std::string hostParentDirectory(const std::string& directory);

// Whether `path` is a host path to be used as it stands rather than a DOS
// path (on POSIX hosts, one that starts with "/").
bool isHostAbsolutePath(std::string_view path);

}  // namespace bbs

#endif  // BBSDATA_HOST_PATH_H_
