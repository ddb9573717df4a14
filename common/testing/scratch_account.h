// The scratch account that stands for the emulator's in tests run as root:
// the account a board belongs to, whose runs and emulator root's runs
// become. POSIX hosts; .ci/run creates the account.
#ifndef COMMON_TESTING_SCRATCH_ACCOUNT_H_
#define COMMON_TESTING_SCRATCH_ACCOUNT_H_

#include <optional>
#include <string>

namespace bbs::testing {

inline constexpr char kBoardAccountName[] = "tgboard";

// The board account's user number, the account created when missing (only
// root can); nothing when it cannot be had.
std::optional<unsigned> boardAccount();

// Gives folder `folder` and everything below it to user `user` and group
// `group`, links themselves rather than what they name; false when one
// entry could not be given.
bool giveTree(const std::string& folder, unsigned user, unsigned group);

}  // namespace bbs::testing

#endif  // COMMON_TESTING_SCRATCH_ACCOUNT_H_
