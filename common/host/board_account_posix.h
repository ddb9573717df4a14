// Whose identity a run works under on POSIX hosts. Started by root over a
// board another account owns (the emulator's, here called the board's
// account), a run takes that account's identity before it opens a board
// file, as cron's per-user jobs and logrotate's `su` do: everything it then
// creates belongs to the board's account, and a link the account planted
// leads only where the account itself may go. Started by root over a board
// root owns, it stays root, but only works in folders no other account may
// write.
#ifndef BBSDATA_BOARD_ACCOUNT_POSIX_H_
#define BBSDATA_BOARD_ACCOUNT_POSIX_H_

#include <sys/stat.h>

#include <string>

namespace bbs {

// Settles the run's identity from the board directory `boardDirectory` (the
// folder holding STATUS.DAT), once, at start:
//   - not root (effective user other than 0): nothing changes;
//   - root, the folder owned by another account: takes that account's user,
//     primary group and supplementary groups from the user and group
//     databases, for good, and makes sure root cannot be taken back;
//   - root, the folder owned by root: stays root, provided no other account
//     may write the folder (see writableByOthersThanRoot).
// False, with a line for the sysop in `*refusal`, when the identity cannot
// be taken or the folder is unsafe; the run must then change nothing.
bool settleBoardAccount(const std::string& boardDirectory,
                        std::string* refusal);

// Whether an account other than root may add, remove or rename entries in
// the folder described by `folder`: one another account owns, or whose
// group or others may write (a sticky /tmp-style folder included). A
// POSIX ACL that lets a named user or group write needs the group write
// bit, which then stands for the ACL's mask, so it counts as well.
bool writableByOthersThanRoot(const struct stat& folder);

// For a run as root: why the folder `folder` must not hold a file this run
// writes ("its folder /srv/tg can be written by accounts other than root"),
// or empty when it is safe, missing, or the run is not root's. A folder
// that cannot be examined counts as unsafe.
std::string unsafeFolderForRoot(const std::string& folder);

}  // namespace bbs

#endif  // BBSDATA_BOARD_ACCOUNT_POSIX_H_
