#include "runner/testing/event_board.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_account.h"
#include "purge/testing/purge_records.h"
#include "purge/user_record.h"

namespace runner::testing {

namespace {

using bbs::testing::readFile;
using bbs::testing::writeFile;

}  // namespace

EventBoard::EventBoard() {
  bbs::testing::makeDirectories(root / "C/TG/DATA");
  bbs::testing::makeDirectories(root / "C/TG/BULLETIN");
  writeFile(root / "C/TG/STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                     .bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                     .systemTitle = "The Night Owl",
                                     .activeUserCount = 2}));
  writeFile(root / "C/TG/DATA/NAMES.LST",
            purge::testing::rawNameEntry("SysOp", 0));
  const bbs::Date today = bbs::Env::Default()->today();
  usersBefore_ = purge::testing::rawUserFile({
      {"NIGHT OWL", purge::testing::daysAgo(today, 2)},
      {"GONE SINCE 1999", "12/28/99"},
  });
  writeFile(root / "C/TG/DATA/USER.LST", usersBefore_);
  writeFile(root / "users-original", usersBefore_);

  // The programs, side by side as installed, where any account may run
  // them.
  bbs::testing::makeDirectories(root / "bin");
  for (const char* program :
       {TELEGARD_BOARD_PATH, VACATER_PATH, GAUGEBAR_PATH}) {
    const std::filesystem::path from(program);
    const std::filesystem::path to =
        std::filesystem::path(root / "bin") / from.filename();
    std::filesystem::copy_file(from, to);
    ::chmod(to.c_str(), 0755);
  }
  runner_ = (std::filesystem::path(root / "bin") /
             std::filesystem::path(TELEGARD_BOARD_PATH).filename())
                .string();

  // The runner starts the programs itself, without the emulator the tests
  // start programs built for another machine with: that needs the host to
  // know their format (binfmt_misc).
  // (Under qemu-user a program that cannot be started may also seem to
  // start and end with 127, as from a shell.)
  if (const bbs::Env::ProgramEnd end =
          bbs::Env::Default()->runProgram(VACATER_PATH, {"--version"});
      !end.started || end.status != 0) {
    whyCannotRun_ =
        std::string("this host cannot start ") + VACATER_PATH + " itself (" +
        (end.started ? "status " + std::to_string(end.status) : end.failure) +
        ")";
    return;
  }
  if (::geteuid() == 0) {
    const std::optional<unsigned> account = bbs::testing::boardAccount();
    if (!account) {
      whyCannotRun_ = std::string("run as root, the test needs the account ") +
                      bbs::testing::kBoardAccountName + " to own the board";
      return;
    }
    const unsigned group = ::getpwuid(*account)->pw_gid;
    // The stand-in keeps what it finds beside the board.
    if (!bbs::testing::giveTree(root / "C/TG", *account, group) ||
        ::lchown(root.path().c_str(), *account, group) != 0) {
      whyCannotRun_ = "cannot give the board to " +
                      std::string(bbs::testing::kBoardAccountName);
    }
  }
}

std::string EventBoard::usersPurged() const {
  std::string purged = usersBefore_;
  purged[2 * 893 + purge::UserRecord::kDeletedFlagOffset] = 1;
  return purged;
}

std::string EventBoard::users() const {
  return readFile(root / "C/TG/DATA/USER.LST");
}

bool EventBoard::bulletinWritten() const {
  return std::filesystem::exists(root / "C/TG/BULLETIN/BULLET5.ANS");
}

std::string EventBoard::writeStandInDosbox() {
  const std::string script = root / "dosbox";
  writeFile(
      script,
      "#!/bin/sh\n"
      "# A stand-in for DOSBox, started in the board directory.\n"
      "here='" +
          root.path() +
          "'\n"
          "echo \"$*\" >> \"$here/dosbox-starts\"\n"
          "if [ \"$(wc -l < \"$here/dosbox-starts\")\" -eq 1 ]; then\n"
          "  echo x> NIGHTLY.FLG\n"
          "  exit 0\n"
          "fi\n"
          "cp DATA/USER.LST \"$here/users-at-restart\"\n"
          "if [ -f BULLETIN/BULLET5.ANS ]; then\n"
          "  : > \"$here/bulletin-at-restart\"\n"
          "fi\n"
          "if [ -e NIGHTLY.FLG ]; then : > \"$here/flag-at-restart\"; fi\n"
          "cp \"$here/users-original\" DATA/USER.LST\n"
          "rm -f BULLETIN/BULLET5.ANS BULLETIN/BULLET5.MSG\n"
          "exit 0\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

std::vector<std::string> EventBoard::dosboxStarts() const {
  if (!std::filesystem::exists(root / "dosbox-starts")) return {};
  return bbs::testing::lines(readFile(root / "dosbox-starts"));
}

std::string EventBoard::usersAtRestart() const {
  return std::filesystem::exists(root / "users-at-restart")
             ? readFile(root / "users-at-restart")
             : "";
}

bool EventBoard::bulletinAtRestart() const {
  return std::filesystem::exists(root / "bulletin-at-restart");
}

bool EventBoard::flagAtRestart() const {
  return std::filesystem::exists(root / "flag-at-restart");
}

bbs::testing::ProgramRun EventBoard::runBoard(
    const std::vector<std::string>& arguments,
    bbs::testing::RunOptions options) {
  options.errorToOutput = true;
  return bbs::testing::runProgram(runner_, arguments, boardDirectory(),
                                  options);
}

}  // namespace runner::testing
