// Which host file systems folders lie on, told apart as the survey of the
// host's drives tells them apart, so that a disk is added up once however
// many of the emulator's drives are folders on it. One file per platform.
#ifndef COMMON_HOST_FILE_SYSTEMS_H_
#define COMMON_HOST_FILE_SYSTEMS_H_

#include <string>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// For each of `folders`, whether it lies on a host file system that none of
// the folders before it lies on. On POSIX hosts a file system is known by
// its device number (major:minor in the mount table) or by its source
// device, so that a bind mount of part of it, or a btrfs subvolume, is the
// same one; on Windows by the drive or share its path, links resolved,
// starts with. A folder whose file system cannot be told counts as on one
// of its own.
std::vector<bool> firstOnTheirFileSystems(
    Env& env, const std::vector<std::string>& folders);

}  // namespace bbs

#endif  // COMMON_HOST_FILE_SYSTEMS_H_
