// Host path primitives, one file per host platform: how a directory and a
// name are joined, what a directory's parent is, and whether one path lies
// inside a folder. The DOS path mapping is built on these.
#ifndef COMMON_HOST_HOST_PATH_H_
#define COMMON_HOST_HOST_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace bbs {

// `name` inside `directory`.
std::string joinHostPath(const std::string& directory, const std::string& name);

// The directory that holds `directory`; a root is its own parent.
std::string hostParentDirectory(const std::string& directory);

// The last name of `path`: "NAMES.LST" of "/srv/tg/DATA/NAMES.LST".
std::string hostFileName(const std::string& path);

// Whether absolute `path` is folder `folder` or lies inside it, compared as
// the host compares names (case-blind on Windows); the names from the
// folder down to the path go to `*below`. A "." component or a repeated
// separator does not count; ".." is not resolved.
bool hostPathWithin(const std::string& folder, const std::string& path,
                    std::vector<std::string>* below);

// The names of absolute `path` from the top down (on Windows its root
// first, as "C:\\"), without "." components or empty ones.
std::vector<std::string> hostPathNames(const std::string& path);

// Whether two names of host paths name the same entry as the host compares
// them.
bool sameHostName(const std::string& a, const std::string& b);

// Whether the top of a host path can be a DOS drive of its own when no
// emulator's map says which folder is: the root of a Windows drive ("C:\",
// a board in the real C:\TG) can, POSIX's "/" never.
bool hostRootCanBeDrive();

// Whether `path` is an absolute host path ("/home/bbs/dos", "C:\DOS").
bool isAbsoluteHostPath(std::string_view path);

}  // namespace bbs

#endif  // COMMON_HOST_HOST_PATH_H_
