/*
 * Walks a process table and reports which processes have the given files open. Where a process's
 * descriptors can be listed, each is compared with the files; where they cannot, the process's
 * identity and the files' permission bits decide whether its account counts as not looked at.
 * Processes may end during the walk, so whatever has vanished is passed over and not reported as
 * an error. The accounts and the writable flags gather over the whole walk and reach the result at
 * its end.
 */
#include "common/host/file_holders_posix.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

namespace bbs {

namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

// The process numbers of the table, in its order.
std::vector<pid_t> processesIn(const std::string& processTable) {
  std::vector<pid_t> processes;
  const Folder table(::opendir(processTable.c_str()));
  // Without a table the list is empty, and so the search finds nobody.
  if (!table) return processes;
  while (const dirent* entry = ::readdir(table.get())) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    // Takes only names that are a whole positive number: "1234" passes, while "self", "12a" and
    // "0012" do not.
    if (number > 0 && *end == '\0' && entry->d_name[0] != '0') {
      processes.push_back(static_cast<pid_t>(number));
    }
  }
  return processes;
}

// The identity a process opens files with, from its PID/status.
struct FileIdentity {
  // Set only once both the user and the group were read; until then the zeros below mean nothing,
  // though 0 is also root's number.
  bool known = false;
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> groups;
};

FileIdentity identityOf(const std::string& processFolder) {
  FileIdentity identity;
  std::ifstream status(processFolder + "/status");
  bool userFound = false;
  bool groupFound = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    // Real, effective, saved and file-system ids: files are opened as the
    // last.
    if (key == "Uid:" || key == "Gid:") {
      // Each value overwrites the one before, so the fourth remains: "Uid: 1000 1001 1002 1003"
      // gives 1003. A line with fewer leaves the identity unknown.
      unsigned long id = 0;
      int read = 0;
      for (unsigned long value; read < 4 && fields >> value; ++read) {
        id = value;
      }
      if (read != 4) return identity;
      if (key == "Uid:") {
        identity.user = static_cast<uid_t>(id);
        userFound = true;
      } else {
        identity.group = static_cast<gid_t>(id);
        groupFound = true;
      }
    } else if (key == "Groups:") {
      for (unsigned long value; fields >> value;) {
        identity.groups.push_back(static_cast<gid_t>(value));
      }
    }
  }
  identity.known = userFound && groupFound;
  return identity;
}

// Whether `identity` may write the file `file` by its owner, group and mode.
bool mayWrite(const FileIdentity& identity, const struct stat& file) {
  // The first class that fits decides alone, as in the kernel: with mode 0606 a member of the
  // group may not write, though others may.
  if (identity.user == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  bool inGroup = identity.group == file.st_gid;
  for (const gid_t group : identity.groups) inGroup |= group == file.st_gid;
  if (inGroup) return (file.st_mode & S_IWGRP) != 0;
  return (file.st_mode & S_IWOTH) != 0;
}

// An inode number is unique only within its device, so both must agree.
bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The process's name, without the line's end.
std::string nameOf(const std::string& processFolder) {
  std::ifstream comm(processFolder + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

void findFileHoldersIn(const std::string& processTable, pid_t self,
                       std::span<const struct stat> files, FileHolders* found) {
  *found = FileHolders();
  if (files.empty()) return;
  struct stat ownProgram {};
  const bool ownProgramKnown =
      ::stat((processTable + "/" + std::to_string(self) + "/exe").c_str(),
             &ownProgram) == 0;
  // A set, so that an account with several hidden processes counts once.
  std::set<uid_t> accountsNotLookedAt;
  std::vector<bool> writable(files.size(), false);
  for (const pid_t process : processesIn(processTable)) {
    if (process == self) continue;
    const std::string folder = processTable + "/" + std::to_string(process);
    const Folder open(::opendir((folder + "/fd").c_str()));
    if (!open) {
      // Gone meanwhile, or else out of this account's sight.
      if (errno == ENOENT || errno == ESRCH) continue;
      const FileIdentity identity = identityOf(folder);
      // Root's, and this account's own that keep out even their own
      // account (an agent that guards its memory), are no other account's.
      if (!identity.known || identity.user == 0 ||
          identity.user == ::geteuid()) {
        continue;
      }
      for (size_t i = 0; i < files.size(); ++i) {
        if (!mayWrite(identity, files[i])) continue;
        writable[i] = true;
        accountsNotLookedAt.insert(identity.user);
      }
      continue;
    }
    struct stat program {};
    // Following exe compares the program files themselves: another path to the same file matches,
    // a separate copy does not. If this run's own program is unknown, only its process number is
    // passed over.
    if (ownProgramKnown && ::stat((folder + "/exe").c_str(), &program) == 0 &&
        sameFile(program, ownProgram)) {
      continue;
    }
    std::vector<bool> holds(files.size(), false);
    while (const dirent* entry = ::readdir(open.get())) {
      if (entry->d_name[0] == '.') continue;
      struct stat held {};
      // Follows the link to the open file itself. A failure passes over this descriptor only, such
      // as one closed since the listing.
      if (::stat((folder + "/fd/" + entry->d_name).c_str(), &held) != 0) {
        continue;
      }
      for (size_t i = 0; i < files.size(); ++i) {
        // Once set, a flag stays, so two descriptors on one file make one holder. Facts with inode
        // 0 match nothing but keep their index.
        holds[i] =
            holds[i] || (files[i].st_ino != 0 && sameFile(held, files[i]));
      }
    }
    std::string name;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!holds[i]) continue;
      if (name.empty()) name = nameOf(folder);
      found->holders.push_back({static_cast<uint64_t>(process), name, i});
    }
  }
  found->accountsNotLookedAt = accountsNotLookedAt.size();
  // With no account counted, the flags stay an empty list, not a list of false values.
  if (!accountsNotLookedAt.empty()) {
    found->writableByAccountsNotLookedAt = writable;
  }
}

}  // namespace bbs
