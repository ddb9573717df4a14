// Which processes hold given files open, found in a Linux process table
// (/proc): each process's open files are compared with the files by device
// and inode. A host without one finds none.
#ifndef COMMON_HOST_FILE_HOLDERS_POSIX_H_
#define COMMON_HOST_FILE_HOLDERS_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <span>
#include <string>

#include "common/host/env.h"

namespace bbs {

// Fills `*found` (see Env::findFileHolders) for `files`, the facts of open
// files (fstat), from the process table at `processTable` ("/proc"): every
// process other than `self` whose open files (PID/fd) can be read is
// compared entry by entry, and named by its PID/comm; one running the same
// executable as `self` (PID/exe) is passed over. A process whose open files
// cannot be read counts its account (the file-system user of PID/status)
// among those not looked at when that account, by its user, group and
// supplementary groups, may write one of the files; root's, and those of
// the account this run works as, are excepted.
void findFileHoldersIn(const std::string& processTable, pid_t self,
                       std::span<const struct stat> files, FileHolders* found);

}  // namespace bbs

#endif  // COMMON_HOST_FILE_HOLDERS_POSIX_H_
