#include "common/host/board_account_posix.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bbs {

namespace {

// The groups the user and group databases give account `name`, whose
// primary group is `group`, the primary group included.
bool groupsOfAccount(const char* name, gid_t group, std::vector<gid_t>* out) {
  int count = 32;
  for (int attempt = 0; attempt < 8; ++attempt) {
    out->assign(static_cast<size_t>(count), 0);
    int got = count;
    if (::getgrouplist(name, group, out->data(), &got) >= 0) {
      out->resize(static_cast<size_t>(got));
      return true;
    }
    count = std::max(got, count * 2);
  }
  return false;
}

// The supplementary groups the process now has, sorted.
std::vector<gid_t> currentGroups() {
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<size_t>(std::max(count, 0)));
  const int got =
      count > 0 ? ::getgroups(count, groups.data()) : std::max(count, 0);
  groups.resize(static_cast<size_t>(std::max(got, 0)));
  std::sort(groups.begin(), groups.end());
  return groups;
}

// Whether the process is now account `user` with primary group `group` and
// exactly `groups`, in every one of its user and group numbers, and root's
// identity cannot be taken back.
bool becameAccount(uid_t user, gid_t group, std::vector<gid_t> groups) {
  uid_t real = 0, effective = 0, saved = 0;
  gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
  if (::getresuid(&real, &effective, &saved) != 0 ||
      ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0) {
    return false;
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::vector<gid_t> now = currentGroups();
  now.erase(std::unique(now.begin(), now.end()), now.end());
  if (real != user || effective != user || saved != user ||
      realGroup != group || effectiveGroup != group || savedGroup != group ||
      now != groups) {
    return false;
  }
  // Both must be refused now; should either succeed the process is root
  // again and the run must not go on.
  return ::setuid(0) != 0 && ::seteuid(0) != 0 && ::setgid(0) != 0;
}

}  // namespace

bool writableByOthersThanRoot(const struct stat& folder) {
  return folder.st_uid != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string unsafeFolderForRoot(const std::string& folder) {
  if (::geteuid() != 0) return "";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    // A missing folder holds nothing to be written: that is found later.
    if (errno == ENOENT || errno == ENOTDIR) return "";
    return "its folder " + folder + " cannot be examined";
  }
  if (writableByOthersThanRoot(info)) {
    return "its folder " + folder +
           " can be written by accounts other than root";
  }
  return "";
}

bool settleBoardAccount(const std::string& boardDirectory,
                        std::string* refusal) {
  if (::geteuid() != 0) return true;
  struct stat board {};
  if (::stat(boardDirectory.c_str(), &board) != 0) {
    *refusal = "The board directory " + boardDirectory +
               " cannot be examined (" + std::strerror(errno) +
               "); nothing was changed.";
    return false;
  }
  if (board.st_uid == 0) {
    if (writableByOthersThanRoot(board)) {
      *refusal = "Not run as root: the board directory " + boardDirectory +
                 " can be written by accounts other than root; nothing was "
                 "changed.";
      return false;
    }
    return true;
  }
  const uid_t user = board.st_uid;
  const std::string owner = "user " + std::to_string(user);
  errno = 0;
  const passwd* account = ::getpwuid(user);
  if (account == nullptr) {
    *refusal = "Cannot work as " + owner + ", who owns the board directory " +
               boardDirectory +
               ": no such account in the user database; nothing was changed.";
    return false;
  }
  const std::string name = account->pw_name;
  const std::string home = account->pw_dir != nullptr ? account->pw_dir : "";
  const gid_t group = account->pw_gid;
  std::vector<gid_t> groups;
  const auto cannot = [&](const std::string& why) {
    *refusal = "Cannot work as " + name + ", who owns the board directory " +
               boardDirectory + " (" + why + "); nothing was changed.";
    return false;
  };
  if (!groupsOfAccount(name.c_str(), group, &groups)) {
    return cannot("its groups cannot be read");
  }
  // Groups first, then the group, then the user: once the user is dropped,
  // nothing else could be changed.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
      ::setuid(user) != 0) {
    return cannot(std::strerror(errno));
  }
  if (!becameAccount(user, group, groups)) {
    return cannot("the switch did not hold");
  }
  // The account's own settings, as a job of its own would have them: its
  // home, where its emulator's configuration lies, and not root's.
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("USER", name.c_str(), 1);
  ::setenv("LOGNAME", name.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  return true;
}

}  // namespace bbs
