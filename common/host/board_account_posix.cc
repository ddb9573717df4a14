#include "common/host/board_account_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/host/host_path.h"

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

namespace {

// The line for a folder another account may write: what it is and the
// commands that make it root's alone.
std::string unsafeFolderLine(const std::string& folder) {
  return "its folder " + folder +
         " can be written by accounts other than root; to fix: chown root: " +
         folder + " && chmod go-w " + folder;
}

// Whether a run as root may take entry `entry` in folder `folder`: the
// folder is root's alone, or it is root's and sticky (only an entry's owner
// may move it) and the entry is root's.
bool mayPassThrough(const struct stat& folder, const struct stat& entry) {
  if (!writableByOthersThanRoot(folder)) return true;
  return folder.st_uid == 0 && (folder.st_mode & S_ISVTX) != 0 &&
         entry.st_uid == 0;
}

std::string pathOf(const std::vector<std::string>& names, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += "/" + names[i];
  return path.empty() ? "/" : path;
}

// For a root run over root's board directory, open as `boardDirectory`:
// why a folder above it, examined by handle from the board directory up to
// the host's root, makes it unsafe; empty when none does. `physicalPath`
// (the board directory's path with no link in it) names the folders.
std::string unsafeFolderAbove(int boardDirectory,
                              const std::string& physicalPath) {
  const std::vector<std::string> names = hostPathNames(physicalPath);
  int current = ::dup(boardDirectory);
  struct stat here {};
  if (current < 0 || ::fstat(current, &here) != 0) {
    if (current >= 0) ::close(current);
    return "the folders above it cannot be examined";
  }
  std::string why;
  for (size_t level = 1;; ++level) {
    const int parent =
        ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat above {};
    if (parent < 0 || ::fstat(parent, &above) != 0) {
      if (parent >= 0) ::close(parent);
      why = "the folders above it cannot be examined";
      break;
    }
    ::close(current);
    current = parent;
    if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) break;
    if (!mayPassThrough(above, here)) {
      why = unsafeFolderLine(level <= names.size()
                                 ? pathOf(names, names.size() - level)
                                 : std::string("above it"));
      break;
    }
    here = above;
  }
  ::close(current);
  return why;
}

}  // namespace

std::string unsafePathForRoot(const std::string& path) {
  if (::geteuid() != 0) return "";
  // The names still to take, the next one last; a link's target goes in
  // front of the rest.
  std::vector<std::string> pending = hostPathNames(path);
  std::reverse(pending.begin(), pending.end());
  std::vector<std::string> at;  // the folder reached, from the top
  if (path.empty() || path[0] != '/') {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      return "its folder cannot be examined";
    }
    at = hostPathNames(buffer.c_str());
  }
  struct stat folder {};
  if (::stat(pathOf(at, at.size()).c_str(), &folder) != 0) {
    return "its folder " + pathOf(at, at.size()) + " cannot be examined";
  }
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const std::string folderPath = pathOf(at, at.size());
    if (name == "..") {
      if (!at.empty()) at.pop_back();
      if (::stat(pathOf(at, at.size()).c_str(), &folder) != 0) {
        return "its folder " + pathOf(at, at.size()) + " cannot be examined";
      }
      continue;
    }
    const std::string next =
        folderPath == "/" ? "/" + name : folderPath + "/" + name;
    struct stat entry {};
    if (::lstat(next.c_str(), &entry) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        return "its folder " + folderPath + " cannot be examined";
      }
      // Nothing there yet: it would be made in this folder, which must be
      // root's alone.
      return writableByOthersThanRoot(folder) ? unsafeFolderLine(folderPath)
                                              : "";
    }
    const bool last = pending.empty();
    if (S_ISLNK(entry.st_mode)) {
      if (!mayPassThrough(folder, entry)) return unsafeFolderLine(folderPath);
      // A loop of links is reported where it is followed.
      if (++hops > 40) return "";
      std::string target(4096, '\0');
      const ssize_t length =
          ::readlink(next.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<size_t>(length) >= target.size()) {
        return "its folder " + folderPath + " cannot be examined";
      }
      target.resize(static_cast<size_t>(length));
      std::vector<std::string> more = hostPathNames(target);
      pending.insert(pending.end(), more.rbegin(), more.rend());
      if (target[0] == '/') {
        at.clear();
        if (::stat("/", &folder) != 0) return "its folder / cannot be examined";
      }
      continue;
    }
    if (!S_ISDIR(entry.st_mode)) {
      // The folder that holds a file is where its name is looked up.
      return writableByOthersThanRoot(folder) ? unsafeFolderLine(folderPath)
                                              : "";
    }
    if (last) {
      // A folder named last is where names are looked up in turn.
      if (!mayPassThrough(folder, entry)) return unsafeFolderLine(folderPath);
      return writableByOthersThanRoot(entry) ? unsafeFolderLine(next) : "";
    }
    if (!mayPassThrough(folder, entry)) return unsafeFolderLine(folderPath);
    at.push_back(name);
    folder = entry;
  }
  // The path named a folder reached through its last link.
  return writableByOthersThanRoot(folder)
             ? unsafeFolderLine(pathOf(at, at.size()))
             : "";
}

bool settleBoardAccount(int boardDirectory,
                        const std::string& boardDirectoryName,
                        const std::string& pathTaken, std::string* refusal) {
  if (::geteuid() != 0) return true;
  struct stat board {};
  if (boardDirectory < 0 || ::fstat(boardDirectory, &board) != 0) {
    *refusal = "The board directory " + boardDirectoryName +
               " cannot be examined (" + std::strerror(errno) + ")";
    return false;
  }
  if (board.st_uid == 0) {
    if (writableByOthersThanRoot(board)) {
      *refusal = "Not run as root: the board directory " + boardDirectoryName +
                 " can be written by accounts other than root";
      return false;
    }
    std::string physical(4096, '\0');
    if (::getcwd(physical.data(), physical.size()) == nullptr) physical = "";
    if (const std::string why =
            unsafeFolderAbove(boardDirectory, physical.c_str());
        !why.empty()) {
      *refusal = "Not run as root: above the board directory " +
                 boardDirectoryName + ", " + why;
      return false;
    }
    // The path the run was started by, even one that no longer leads
    // here: another account that could change where it leads could have
    // sent the run to this board instead of its own.
    if (!pathTaken.empty() && pathTaken[0] == '/') {
      if (const std::string why = unsafePathForRoot(pathTaken); !why.empty()) {
        *refusal = "Not run as root: on the way to the board directory " +
                   pathTaken + ", " + why;
        return false;
      }
    }
    return true;
  }
  const uid_t user = board.st_uid;
  const std::string owner = "user " + std::to_string(user);
  errno = 0;
  const passwd* account = ::getpwuid(user);
  if (account == nullptr) {
    *refusal = "Cannot work as " + owner + ", who owns the board directory " +
               boardDirectoryName + ": no such account in the user database";
    return false;
  }
  const std::string name = account->pw_name;
  const std::string home = account->pw_dir != nullptr ? account->pw_dir : "";
  const gid_t group = account->pw_gid;
  std::vector<gid_t> groups;
  const auto cannot = [&](const std::string& why) {
    *refusal = "Cannot work as " + name + ", who owns the board directory " +
               boardDirectoryName + " (" + why + ")";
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
