// Whose identity a run works under on POSIX hosts, and which folders a run
// as root may trust. Started by root over a board another account owns (the
// emulator's, here called the board's account), a run takes that account's
// identity before it opens a board file, as cron's per-user jobs and
// logrotate's `su` do: everything it then creates belongs to the board's
// account, and a link the account planted leads only where the account
// itself may go. Started by root over a board root owns, it stays root, but
// only works where no other account can change which file a name names.
// Every decision is made on the board directory the run is in (an open
// handle of "."), never on a name of it resolved again.
#ifndef COMMON_HOST_BOARD_ACCOUNT_POSIX_H_
#define COMMON_HOST_BOARD_ACCOUNT_POSIX_H_

#include <sys/stat.h>

#include <string>

namespace bbs {

// Settles the run's identity from the board directory open as
// `boardDirectory` (the folder holding STATUS.DAT, the current directory),
// once, at start; `boardPath` names it in the lines for the sysop:
//   - not root (effective user other than 0): nothing changes;
//   - root, the folder owned by another account: takes that account's user,
//     primary group and supplementary groups from the user and group
//     databases, for good, and makes sure root cannot be taken back;
//   - root, the folder owned by root: stays root, provided no other account
//     may write the folder, nor any folder above it up to the host's root,
//     each examined by handle from the folder itself upward (a sticky
//     folder such as /tmp above it is safe: the next folder down is root's,
//     and no other account may move it), and no such folder lies on
//     `pathTaken` (the shell's $PWD, empty when unknown), the way the run
//     was sent here, whether or not it still leads here.
// False, with the reason for the sysop in `*refusal`, when the identity cannot
// be taken or a folder is unsafe; the run must then change nothing.
bool settleBoardAccount(int boardDirectory, const std::string& boardPath,
                        const std::string& pathTaken, std::string* refusal);

// Whether an account other than root may add, remove or rename entries in
// the folder described by `folder`: one another account owns, or whose
// group or others may write (a sticky /tmp-style folder included). A
// POSIX ACL that lets a named user or group write needs the group write
// bit, which then stands for the ACL's mask, so it counts as well.
bool writableByOthersThanRoot(const struct stat& folder);

// For a run as root: why the entry at `path` must not be used, or empty
// when it is safe, or the run is not root's. Every folder the host passes
// through to reach it, from the host's root down and through every link on
// the way, is examined: the folder that finally holds it (or, for a folder,
// the folder itself, where its names are looked up) must be one no other
// account may write, and every folder above may be written by others only
// when it is root's and sticky and the entry the path takes in it is
// root's. A missing entry is safe when the folder that would hold it is; a
// folder that cannot be examined counts as unsafe. The line names the
// folder and the commands that make it safe.
std::string unsafePathForRoot(const std::string& path);

}  // namespace bbs

#endif  // COMMON_HOST_BOARD_ACCOUNT_POSIX_H_
