// The POSIX host's shared map of an open file: mmap(MAP_SHARED) of its
// bytes, read and stored with a guard against SIGBUS, flushed with msync
// and fsync.
#ifndef COMMON_HOST_SHARED_FILE_MAP_POSIX_H_
#define COMMON_HOST_SHARED_FILE_MAP_POSIX_H_

#include <memory>

#include "common/host/env.h"

namespace bbs {

// Maps the whole of open file `descriptor` (opened for reading and
// writing) for reading and storing; the map does not own the descriptor,
// which must outlive it. Fails when the file is empty or the file system
// cannot map it; the caller then writes instead.
Outcome mapFileShared(int descriptor, std::unique_ptr<SharedFileMap>* map);

}  // namespace bbs

#endif  // COMMON_HOST_SHARED_FILE_MAP_POSIX_H_
