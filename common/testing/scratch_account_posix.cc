// The board account through the user database and useradd.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/testing/scratch_account.h"

namespace bbs::testing {

std::optional<unsigned> boardAccount() {
  if (const passwd* account = ::getpwnam(kBoardAccountName)) {
    return account->pw_uid;
  }
  if (::geteuid() != 0) return std::nullopt;
  // Another test process may be creating it at the same moment.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string command = std::string(
                                    "useradd --system --no-create-home --shell "
                                    "/usr/sbin/nologin ") +
                                kBoardAccountName + " >/dev/null 2>&1";
    // Whether it worked shows in the user database just below.
    if (std::system(command.c_str()) != 0) ::usleep(100000);
    if (const passwd* account = ::getpwnam(kBoardAccountName)) {
      return account->pw_uid;
    }
    ::usleep(100000);
  }
  return std::nullopt;
}

bool giveTree(const std::string& folder, unsigned user, unsigned group) {
  if (::lchown(folder.c_str(), user, group) != 0) return false;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(folder)) {
    if (::lchown(entry.path().c_str(), user, group) != 0) return false;
  }
  return true;
}

}  // namespace bbs::testing
