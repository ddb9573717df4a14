// Both built programs started by root, as from root's crontab, over a board
// that belongs to the emulator's account (a scratch account, kBoardAccount),
// which can plant links, FIFOs and stored texts in every board folder. Root
// keeps a canary, mode 600 in a folder only root may enter, beside the
// board; after every case it is unchanged and nothing outside the board was
// created, changed or removed. Also: special files in place of board files,
// which must never make a run wait, and a board's ACLs and extended
// attributes, which must survive a run.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_account.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

namespace fs = std::filesystem;
using bbs::testing::lines;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::RunOptions;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

constexpr char kNoUserFile[] =
    " Could not find/open Telegard 2.5 USER.LST - ???";
constexpr char kCanaryBytes[] = "root's own secret\n";

// What a test needs to know of each entry outside the board: kind, owner,
// mode and, for files and links, content.
std::map<std::string, std::string> describeOutside(const std::string& root,
                                                   const std::string& board) {
  std::map<std::string, std::string> entries;
  for (auto entry = fs::recursive_directory_iterator(root);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const std::string path = entry->path().string();
    if (path == board) {
      entry.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    std::string description = std::to_string(info.st_mode) + " " +
                              std::to_string(info.st_uid) + ":" +
                              std::to_string(info.st_gid);
    if (S_ISREG(info.st_mode)) description += " " + readFile(path);
    if (S_ISLNK(info.st_mode))
      description += " -> " + fs::read_symlink(path).string();
    entries[path] = description;
  }
  return entries;
}

// The value of extended attribute `name` of `path`; nothing without one.
std::optional<std::string> attribute(const std::string& path,
                                     const char* name) {
  char value[4096];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(size));
}

// How a run as root names a folder other accounts may write, and its fix.
std::string unsafeFolder(const std::string& folder) {
  return "its folder " + folder +
         " can be written by accounts other than root; to fix: chown root: " +
         folder + " && chmod go-w " + folder;
}

bool haveCommand(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

// A board laid out as under an emulator (the host folder C stands for C:,
// the board is C:\TG) with 5 users, 2 of them long gone, owned by the board
// account when the test runs as root, else by the test's own user; beside
// it, in C/../ROOTONLY (mode 700), root's canary.
class RootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_unique<bbs::testing::ScratchDirectory>();
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
      const std::optional<unsigned> account = bbs::testing::boardAccount();
      if (!account) {
        GTEST_SKIP() << "no scratch account "
                     << bbs::testing::kBoardAccountName;
      }
      account_ = *account;
      accountGroup_ = ::getpwuid(*account)->pw_gid;
    } else {
      account_ = ::geteuid();
      accountGroup_ = ::getegid();
    }
    bbs::testing::makeDirectories(data());
    bbs::testing::makeDirectories(bulletins());
    bbs::testing::makeDirectories(rootOnly());
    ASSERT_EQ(::chmod(rootOnly().c_str(), 0700), 0);
    writeFile(canary(), kCanaryBytes);
    ASSERT_EQ(::chmod(canary().c_str(), 0600), 0);
    writeStatus("The Rusty Modem");
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameEntry("SysOp", 0));
    const bbs::Date today = bbs::Env::Default()->today();
    writeFile(data() + "/USER.LST",
              purge::testing::rawUserFile({
                  {"RECENT CALLER", purge::testing::daysAgo(today, 10)},
                  {"GONE SINCE 1999", "12/28/99"},
                  {"EXEMPT OLDTIMER", "01/01/95", 0, true},
                  {"ANOTHER REGULAR", purge::testing::daysAgo(today, 3)},
                  {"LAST SEEN 2019", "06/15/19"},
              }));
    giveBoardToAccount();
    outsideBefore_ = describeOutside(root_->path(), board());
  }

  // Whatever a case did, root's canary and everything else outside the
  // board are as they were.
  void TearDown() override {
    if (!root_ || IsSkipped()) return;
    EXPECT_EQ(readFile(canary()), kCanaryBytes);
    EXPECT_EQ(describeOutside(root_->path(), board()), outsideBefore_)
        << "something outside the board changed";
  }

  std::string board() const { return *root_ / "C/TG"; }
  std::string data() const { return board() + "/DATA"; }
  std::string bulletins() const { return board() + "/BULLETIN"; }
  std::string rootOnly() const { return *root_ / "ROOTONLY"; }
  std::string canary() const { return rootOnly() + "/canary"; }

  void writeStatus(const std::string& title) {
    writeFile(
        board() + "/STATUS.DAT",
        bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                 .bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                 .systemTitle = title,
                                 .activeUserCount = 5}));
  }

  // Everything in the board, the board directory included, belongs to the
  // board account, as the emulator's own files do.
  void giveBoardToAccount() {
    if (::geteuid() != 0) return;
    ASSERT_TRUE(bbs::testing::giveTree(board(), account_, accountGroup_));
  }

  // A link at `path` to `target`, planted by the board account.
  void plantLink(const std::string& target, const std::string& path) {
    fs::remove(path);
    fs::create_symlink(target, path);
    giveBoardToAccount();
  }

  // Every entry below the board belongs to the board account.
  void expectBoardOwnedByAccount() {
    for (const auto& entry : fs::recursive_directory_iterator(board())) {
      struct stat info {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, account_) << entry.path();
      EXPECT_EQ(info.st_gid, accountGroup_) << entry.path();
    }
  }

  // Runs `program` as the test's own user (root, in the root cases); a
  // run that hangs is ended after 20 seconds.
  ProgramRun run(const char* program, const std::vector<std::string>& arguments,
                 RunOptions options = {}) {
    options.killAfterMicroseconds = 20'000'000;
    const auto started = std::chrono::steady_clock::now();
    ProgramRun ran = runProgram(program, arguments, board(), options);
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(10))
        << program << " took too long";
    EXPECT_EQ(ran.signal, 0) << program << " was ended by a signal";
    return ran;
  }

  std::unique_ptr<bbs::testing::ScratchDirectory> root_;
  uid_t account_ = 0;
  gid_t accountGroup_ = 0;
  std::map<std::string, std::string> outsideBefore_;
};

#define SKIP_UNLESS_ROOT()                                          \
  if (::geteuid() != 0)                                             \
  GTEST_SKIP() << "runs as root over another account's board need " \
                  "root"

// Case 1 and 5: a NAMES.LST link to root's file, with leftovers named like
// the programs' own beside the file it names, in root's folder and in the
// board's.
TEST_F(RootRun, ALinkedIndexNeverReachesRootsFilesNorTheirFolder) {
  SKIP_UNLESS_ROOT();
  const std::string rootsLeftover = rootOnly() + "/.NAMES.LST.new-3999999-abc";
  writeFile(rootsLeftover, "root's");
  writeFile(rootOnly() + "/NAMES.LST", "root's index");
  outsideBefore_ = describeOutside(root_->path(), board());
  // In the board's own folder: the account's leftover of a dead run goes;
  // one root left there, and a link named like one, stay.
  const std::string deadRun = board() + "/.STATUS.DAT.new-3999998-abcdef";
  const std::string rootsInBoard = board() + "/.NAMES.LST.new-3999997-abcdef";
  const std::string linkedLeftover = board() + "/.NAMES.LST.new-3999996-abcdef";
  for (const std::string& target : {canary(), rootOnly() + "/NAMES.LST"}) {
    plantLink(target, data() + "/NAMES.LST");
    writeFile(deadRun, "dead run");
    fs::create_symlink(canary(), linkedLeftover);
    giveBoardToAccount();
    writeFile(rootsInBoard, "root's");
    ASSERT_EQ(::chown(rootsInBoard.c_str(), 0, 0), 0);
    const std::string users = readFile(data() + "/USER.LST");
    const ProgramRun purge = run(VACATER_PATH, {"160"});
    EXPECT_EQ(purge.exitStatus, 5) << purge.output;
    const std::vector<std::string> output = lines(purge.output);
    ASSERT_GE(output.size(), 2u);
    EXPECT_EQ(output[output.size() - 2],
              "NAMES.LST cannot be replaced (out of this account's reach); "
              "nothing was changed.");
    EXPECT_EQ(output.back(), "Runtime error 005 at write NAMES.LST.");
    EXPECT_EQ(readFile(data() + "/USER.LST"), users);
    EXPECT_FALSE(fs::exists(deadRun));
    EXPECT_EQ(readFile(rootsInBoard), "root's");
    EXPECT_TRUE(fs::is_symlink(linkedLeftover));
    fs::remove(linkedLeftover);
  }
  EXPECT_EQ(readFile(rootsLeftover), "root's");
}

// Case 2: shell lines in the board title and a bulletin linked to a file
// root does not have yet, such as one in /etc/cron.d.
TEST_F(RootRun, ALinkedBulletinCreatesNothingForRoot) {
  SKIP_UNLESS_ROOT();
  writeStatus("* * * * * root chmod 4755 /bin/sh");
  giveBoardToAccount();
  plantLink(rootOnly() + "/newfile", bulletins() + "/BULLET5.MSG");
  const ProgramRun bulletin = run(GAUGEBAR_PATH, {"5"});
  EXPECT_EQ(bulletin.exitStatus, 5);
  EXPECT_EQ(bulletin.output,
            "BULLET5.MSG cannot be replaced (out of this account's reach); "
            "nothing was changed.\n"
            "Runtime error 005 at write BULLET5.MSG.\n");
  EXPECT_EQ(bbs::testing::directoryNames(bulletins()),
            std::vector<std::string>{"BULLET5.MSG"});
}

// Case 3: USER.LST linked to root's secret, purged with -K or previewed.
TEST_F(RootRun, ALinkedUserFileIsNeitherChangedNorShown) {
  SKIP_UNLESS_ROOT();
  plantLink(canary(), data() + "/USER.LST");
  for (const char* option : {"-K", "-P"}) {
    const ProgramRun purge = run(VACATER_PATH, {"160", option});
    EXPECT_EQ(purge.exitStatus, 1) << option;
    EXPECT_NE(purge.output.find(kNoUserFile), std::string::npos) << option;
    EXPECT_EQ(purge.output.find("secret"), std::string::npos) << option;
  }
}

// Case 7: files the runs create belong to the board account, so that its
// own runs and the board go on using them.
TEST_F(RootRun, WhatARootRunCreatesBelongsToTheBoardAccount) {
  SKIP_UNLESS_ROOT();
  fs::remove(data() + "/NAMES.LST");
  ProgramRun purge = run(VACATER_PATH, {"160"});
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_EQ(lines(purge.output).back(), "    Total of 2 Users deleted...");
  const ProgramRun bulletin = run(GAUGEBAR_PATH, {"5"});
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
  EXPECT_TRUE(fs::exists(bulletins() + "/BULLET5.ANS"));
  EXPECT_TRUE(fs::exists(bulletins() + "/BULLET5.MSG"));
  expectBoardOwnedByAccount();

  const RunOptions asAccount{.userId = account_};
  if (const std::string why =
          bbs::testing::whyCannotRun(VACATER_PATH, asAccount);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  purge = run(VACATER_PATH, {"30000"}, asAccount);
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_EQ(run(GAUGEBAR_PATH, {"5"}, asAccount).exitStatus, 0);
}

// A board whose owner is no account, and a root-owned board that other
// accounts may write: root refuses before it opens a board file.
TEST_F(RootRun, RootRefusesABoardItCannotSafelyWorkOn) {
  SKIP_UNLESS_ROOT();
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
  constexpr uid_t kNoAccount = 4000321;
  ASSERT_EQ(::getpwuid(kNoAccount), nullptr);
  const std::string unsafe = "Not run as root: the board directory " + board() +
                             " can be written by accounts other than root; "
                             "nothing was changed.";
  struct Case {
    uid_t owner;
    mode_t mode;
    std::string line;
  };
  // An owner with no account; root's own board writable by the board
  // account's group, or by everybody.
  const Case cases[] = {
      {kNoAccount, 0755,
       "Cannot work as user 4000321, who owns the board directory " + board() +
           ": no such account in the user database; nothing was changed."},
      {0, 0775, unsafe},
      {0, 01777, unsafe},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chown(board().c_str(), c.owner, accountGroup_), 0);
    ASSERT_EQ(::chmod(board().c_str(), c.mode), 0);
    for (const auto& [program, argument] :
         {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
      const ProgramRun ran = run(program, {argument});
      EXPECT_EQ(ran.exitStatus, bbs::kNotBoardAccount) << program;
      EXPECT_EQ(lines(ran.output).back(), c.line) << program;
    }
  }
  EXPECT_EQ(bbs::testing::snapshot(board()), before);
  EXPECT_EQ(bbs::testing::directoryNames(bulletins()),
            std::vector<std::string>{});
}

// Root's own board with a data or bulletin folder another account may
// write: the file there is refused, naming the folder, before anything
// changes.
TEST_F(RootRun, RootRefusesFilesInFoldersOthersMayWrite) {
  SKIP_UNLESS_ROOT();
  for (const auto& entry : fs::recursive_directory_iterator(board())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
  }
  ASSERT_EQ(::chown(board().c_str(), 0, 0), 0);
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
  ASSERT_EQ(::chmod(data().c_str(), 01777), 0);
  ProgramRun ran;
  // A preview would show what a planted link leads to: refused as well.
  for (const char* option : {"-K", "-P"}) {
    ran = run(VACATER_PATH, {"160", option});
    EXPECT_EQ(ran.exitStatus, 1) << ran.output;
    EXPECT_NE(
        ran.output.find("USER.LST cannot be opened (" + unsafeFolder(data()) +
                        "); nothing was changed.\n"),
        std::string::npos)
        << ran.output;
  }
  ASSERT_EQ(::chmod(data().c_str(), 0755), 0);
  ASSERT_EQ(::chown(bulletins().c_str(), account_, accountGroup_), 0);
  ran = run(GAUGEBAR_PATH, {"5"});
  EXPECT_EQ(ran.exitStatus, 5);
  EXPECT_EQ(ran.output, "BULLET5.ANS cannot be replaced (" +
                            unsafeFolder(bulletins()) +
                            "); nothing was changed.\n"
                            "Runtime error 005 at write BULLET5.ANS.\n");
  EXPECT_EQ(bbs::testing::snapshot(board()), before);
  // Safe again, the board is root's to purge.
  ASSERT_EQ(::chown(bulletins().c_str(), 0, 0), 0);
  EXPECT_EQ(run(VACATER_PATH, {"160"}).exitStatus, 0);
  EXPECT_EQ(run(GAUGEBAR_PATH, {"5"}).exitStatus, 0);
}

// Case 6: FIFOs, devices, sockets and folders in place of board files. No
// run waits, nothing is opened for writing, nothing changes. These run for
// any account: as root over the board account's board, else over the
// test's own.
TEST_F(RootRun, SpecialFilesAreRefusedWithoutWaiting) {
  struct Case {
    const char* program;
    const char* file;  // relative to the board directory
    const char* kind;  // "fifo", "null" (a link to /dev/null) or "folder"
    std::vector<std::string> arguments;
    int exitStatus;
    std::string line;  // one line of the output
  };
  const std::string notChanged = "; nothing was changed.";
  const Case cases[] = {
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "fifo",
       {"160"},
       5,
       "NAMES.LST cannot be replaced (a FIFO, not a file)" + notChanged},
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "null",
       {"160"},
       5,
       "NAMES.LST cannot be replaced (a character device, not a file)" +
           notChanged},
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "folder",
       {"160"},
       5,
       "NAMES.LST cannot be replaced (a directory)" + notChanged},
      // A preview says where the purge would stop, and ends as it would.
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "fifo",
       {"160", "-P"},
       5,
       "The purge would stop: NAMES.LST cannot be replaced (a FIFO, not a "
       "file)."},
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "null",
       {"160", "-P"},
       5,
       "The purge would stop: NAMES.LST cannot be replaced (a character "
       "device, not a file)."},
      {VACATER_PATH,
       "DATA/NAMES.LST",
       "folder",
       {"160", "-K", "-P"},
       5,
       "The purge would stop: NAMES.LST cannot be replaced (a directory)."},
      {VACATER_PATH,
       "DATA/ERASING.LST",
       "fifo",
       {"160", "-K", "-P"},
       5,
       "The purge would stop: -K needs ERASING.LST in the data folder, and a "
       "file of that name that is not VACATER's is there."},
      {VACATER_PATH,
       "DATA/ERASING.LST",
       "fifo",
       {"160", "-K"},
       5,
       "-K needs ERASING.LST in the data folder, and a file of that name "
       "that is not VACATER's is there" +
           notChanged},
      {VACATER_PATH,
       "DATA/USER.LST",
       "fifo",
       {"160"},
       1,
       "USER.LST cannot be opened (a FIFO, not a file)" + notChanged},
      {VACATER_PATH,
       "DATA/USER.LST",
       "fifo",
       {"160", "-P"},
       1,
       "USER.LST cannot be opened (a FIFO, not a file)" + notChanged},
      {VACATER_PATH,
       "DATA/USER.LST",
       "null",
       {"160", "-K"},
       1,
       "USER.LST cannot be opened (a character device, not a file)" +
           notChanged},
      {VACATER_PATH,
       "STATUS.DAT",
       "fifo",
       {"160"},
       2,
       "STATUS.DAT cannot be opened (a FIFO, not a file)" + notChanged},
      {VACATER_PATH,
       "STATUS.DAT",
       "fifo",
       {"160", "-P"},
       2,
       "STATUS.DAT cannot be opened (a FIFO, not a file)" + notChanged},
      {GAUGEBAR_PATH,
       "STATUS.DAT",
       "fifo",
       {"5"},
       5,
       "STATUS.DAT cannot be opened (a FIFO, not a file)" + notChanged},
      {GAUGEBAR_PATH,
       "BULLETIN/BULLET5.MSG",
       "fifo",
       {"5"},
       5,
       "BULLET5.MSG cannot be replaced (a FIFO, not a file)" + notChanged},
      {GAUGEBAR_PATH,
       "BULLETIN/BULLET5.ANS",
       "null",
       {"5"},
       5,
       "BULLET5.ANS cannot be replaced (a character device, not a file)" +
           notChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind + " " + c.arguments.back());
    const std::string path = board() + "/" + c.file;
    const std::string saved = fs::exists(path) ? readFile(path) : "";
    fs::remove(path);
    if (c.kind == std::string("fifo")) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    } else if (c.kind == std::string("null")) {
      fs::create_symlink("/dev/null", path);
    } else {
      fs::create_directory(path);
    }
    giveBoardToAccount();
    const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
    const ProgramRun ran = run(c.program, c.arguments);
    EXPECT_EQ(ran.exitStatus, c.exitStatus) << ran.output;
    EXPECT_NE(ran.output.find(c.line + "\n"), std::string::npos) << ran.output;
    EXPECT_EQ(bbs::testing::snapshot(board()), before);
    fs::remove(path);
    if (!saved.empty()) writeFile(path, saved);
    giveBoardToAccount();
  }
}

// Case 8: a named-user ACL and the DOS attributes a Samba share keeps stay
// on every file a run changes: STATUS.DAT is written in place, NAMES.LST
// replaced by a rename; one the run may not copy makes it rewrite NAMES.LST
// in place rather than lose it.
TEST_F(RootRun, AclsAndExtendedAttributesSurviveARun) {
  if (!haveCommand("setfacl") || !haveCommand("setfattr")) {
    GTEST_SKIP() << "setfacl and setfattr (Debian: acl, attr) are needed";
  }
  const std::string status = board() + "/STATUS.DAT";
  const std::string names = data() + "/NAMES.LST";
  for (const std::string& file : {status, names}) {
    const std::string command = "setfacl -m u:nobody:rw '" + file +
                                "' && setfattr -n user.DOSATTRIB "
                                "-v 0x00000000000000000000000000000020 '" +
                                file + "'";
    if (std::system(command.c_str()) != 0) {
      GTEST_SKIP() << "this file system keeps no ACL or user attribute";
    }
  }
  std::map<std::string, std::optional<std::string>> before;
  for (const std::string& file : {status, names}) {
    for (const char* name : {"system.posix_acl_access", "user.DOSATTRIB"}) {
      before[file + " " + name] = attribute(file, name);
      ASSERT_TRUE(before[file + " " + name]) << file << " " << name;
    }
  }
  struct stat oldStatus {};
  ASSERT_EQ(::stat(status.c_str(), &oldStatus), 0);
  struct stat oldNames {};
  ASSERT_EQ(::stat(names.c_str(), &oldNames), 0);
  const ProgramRun purge = run(VACATER_PATH, {"160"});
  ASSERT_EQ(purge.exitStatus, 0) << purge.output;
  struct stat newStatus {};
  ASSERT_EQ(::stat(status.c_str(), &newStatus), 0);
  EXPECT_EQ(newStatus.st_ino, oldStatus.st_ino) << "not written in place";
  EXPECT_EQ(newStatus.st_mode, oldStatus.st_mode);
  struct stat newNames {};
  ASSERT_EQ(::stat(names.c_str(), &newNames), 0);
  EXPECT_NE(newNames.st_ino, oldNames.st_ino) << "not replaced by rename";
  EXPECT_EQ(newNames.st_mode, oldNames.st_mode);
  for (const std::string& file : {status, names}) {
    for (const char* name : {"system.posix_acl_access", "user.DOSATTRIB"}) {
      EXPECT_EQ(attribute(file, name), before[file + " " + name])
          << file << " " << name;
    }
  }

  // Only root may set an attribute of the security class: the board
  // account cannot give it to a new file, so the file is rewritten where it
  // is.
  if (::geteuid() != 0) return;
  if (std::system(
          ("setfattr -n security.tgtest -v kept '" + names + "'").c_str()) !=
      0) {
    GTEST_SKIP() << "this file system keeps no security attribute";
  }
  // A wrong count has the index rebuilt.
  writeStatus("The Rusty Modem");
  const std::string oldBytes = readFile(status);
  const ProgramRun again = run(VACATER_PATH, {"30000"});
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  struct stat rewritten {};
  ASSERT_EQ(::stat(names.c_str(), &rewritten), 0);
  EXPECT_EQ(rewritten.st_ino, newNames.st_ino) << "not rewritten in place";
  EXPECT_NE(readFile(status), oldBytes);
  EXPECT_EQ(attribute(names, "security.tgtest"), std::string("kept"));
  EXPECT_EQ(attribute(names, "user.DOSATTRIB"),
            before[names + " user.DOSATTRIB"]);
}

// Root's own settings never choose the board's drives: a run that works as
// the board account finds that account's emulator configuration in its own
// home, as a job of that account would, whatever root's HOME says.
TEST(RootRunSettings, TheBoardAccountsOwnEmulatorConfigurationGivesTheDrives) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "runs as root over another account's board need root";
  }
  if (!haveCommand("useradd") || !haveCommand("userdel")) {
    GTEST_SKIP() << "useradd and userdel are needed for an account with a home";
  }
  const bbs::testing::ScratchDirectory root;
  const std::string home = root / "home";
  const std::string name = "tgbhome" + std::to_string(::getpid() % 100000);
  bbs::testing::makeDirectories(home + "/.dosbox");
  ASSERT_EQ(std::system(("useradd --system --no-create-home --shell "
                         "/usr/sbin/nologin --home-dir " +
                         home + " " + name + " >/dev/null 2>&1")
                            .c_str()),
            0);
  struct AccountRemover {
    std::string name;
    ~AccountRemover() {
      if (std::system(("userdel " + name + " >/dev/null 2>&1").c_str()) != 0) {
        ADD_FAILURE() << "account " << name << " stays";
      }
    }
  } remover{name};
  const passwd* account = ::getpwnam(name.c_str());
  ASSERT_NE(account, nullptr);
  const uid_t user = account->pw_uid;
  const gid_t group = account->pw_gid;

  const std::string configuration = home + "/.dosbox/dosbox-0.74-3.conf";
  writeFile(configuration,
            "[autoexec]\nmount c \"" + (root / "C") + "\"\nc:\n");
  const std::string board = root / "C/TG";
  bbs::testing::makeDirectories(board + "/DATA");
  writeFile(board + "/STATUS.DAT",
            bbs::testing::rawStatus(
                {.dataDirectory = "C:\\TG\\DATA\\", .activeUserCount = 1}));
  writeFile(board + "/DATA/USER.LST", purge::testing::rawUserFile({}));
  writeFile(board + "/DATA/NAMES.LST",
            purge::testing::rawNameEntry("SysOp", 0));
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0);
  }

  const ProgramRun preview = runProgram(VACATER_PATH, {"160", "-P"}, board);
  EXPECT_EQ(preview.exitStatus, 0) << preview.output;
  const std::vector<std::string> shown = lines(preview.output);
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      " Drives as mounted in " + configuration),
            shown.end())
      << preview.output;
}

}  // namespace

// The board account swaps its board directory with a link to a board of
// root's own, again and again, while root runs both programs from the
// board directory's path: whichever directory a run finds itself in, no run
// stays root on the account's board, and root's board, whose drive folder
// the account may write, is never touched.
TEST_F(RootRun, ABoardSwappedForALinkNeverKeepsARunAsRoot) {
  SKIP_UNLESS_ROOT();
  const std::string drive = *root_ / "C";
  const std::string hidden = drive + "/TG.real";
  // Root's own board, in the account's drive folder's place beside it.
  const std::string rootsBoard = rootOnly() + "/C/TG";
  fs::create_directories(rootsBoard);
  fs::copy(board(), rootsBoard, fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(rootOnly())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
  }
  outsideBefore_ = describeOutside(root_->path(), board());
  ASSERT_EQ(::chown(drive.c_str(), account_, accountGroup_), 0);

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (::setgid(accountGroup_) != 0 || ::setuid(account_) != 0) ::_exit(1);
    for (;;) {
      // The board goes aside and a link to root's board takes its name;
      // then the board comes back.
      if (::rename(board().c_str(), hidden.c_str()) == 0) {
        if (::symlink(rootsBoard.c_str(), board().c_str()) != 0) continue;
        ::usleep(200);
        ::unlink(board().c_str());
        ::rename(hidden.c_str(), board().c_str());
      }
      ::usleep(200);
    }
  }
  int runs = 0;
  for (int round = 0; round < 40; ++round) {
    for (const auto& [program, argument] :
         {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
      // The path may name a link, or nothing, when the run starts.
      RunOptions options;
      options.killAfterMicroseconds = 20'000'000;
      const ProgramRun ran = runProgram(program, {argument}, board(), options);
      EXPECT_EQ(ran.signal, 0) << program;
      ++runs;
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  // The swapper may have been stopped half way.
  if (fs::is_symlink(board())) fs::remove(board());
  if (fs::exists(hidden)) fs::rename(hidden, board());
  EXPECT_EQ(runs, 80);
  // Nothing the runs made on the account's board is root's.
  expectBoardOwnedByAccount();
  ASSERT_EQ(::chown(drive.c_str(), 0, 0), 0);
}

// Root's own board in a drive folder the board account may write: the
// account plants a link named like the board directory in another case,
// leading to another board of root's, which DOS name matching could take
// for C:\TG. Root refuses the board before anything is opened, naming the
// folder and its fix; so too when a folder further up is open to others.
TEST_F(RootRun, RootsBoardBelowAFolderOthersMayWriteIsRefused) {
  SKIP_UNLESS_ROOT();
  const std::string drive = *root_ / "C";
  const std::string otherBoard = rootOnly() + "/OTHER/TG";
  fs::create_directories(otherBoard);
  fs::copy(board(), otherBoard, fs::copy_options::recursive);
  for (const std::string& top : {board(), rootOnly()}) {
    ASSERT_EQ(::lchown(top.c_str(), 0, 0), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
    }
  }
  for (const char* alias : {"tg", "Tg", "tG"}) {
    fs::create_symlink(otherBoard, drive + "/" + alias);
    ASSERT_EQ(::lchown((drive + "/" + alias).c_str(), account_, accountGroup_),
              0);
  }
  struct Case {
    std::string folder;  // the folder the account may write
    uid_t owner;
    mode_t mode;
  };
  const Case cases[] = {
      {drive, account_, 0755}, {drive, 0, 0775}, {root_->path(), 0, 0777}};
  outsideBefore_ = describeOutside(root_->path(), board());
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
  const bbs::testing::Snapshot otherBefore = bbs::testing::snapshot(otherBoard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    struct stat saved {};
    ASSERT_EQ(::stat(c.folder.c_str(), &saved), 0);
    ASSERT_EQ(::chown(c.folder.c_str(), c.owner, saved.st_gid), 0);
    ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
    for (const auto& [program, argument] :
         {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
      const ProgramRun ran = run(program, {argument});
      EXPECT_EQ(ran.exitStatus, bbs::kNotBoardAccount) << ran.output;
      EXPECT_EQ(lines(ran.output).back(),
                "Not run as root: above the board directory " + board() + ", " +
                    unsafeFolder(c.folder) + "; nothing was changed.");
    }
    ASSERT_EQ(::chown(c.folder.c_str(), saved.st_uid, saved.st_gid), 0);
    ASSERT_EQ(::chmod(c.folder.c_str(), saved.st_mode & 07777), 0);
  }
  EXPECT_EQ(bbs::testing::snapshot(board()), before);
  EXPECT_EQ(bbs::testing::snapshot(otherBoard), otherBefore);
  // Root's alone again, the board is root's to purge, and the other board
  // is still left alone.
  for (const char* alias : {"tg", "Tg", "tG"}) fs::remove(drive + "/" + alias);
  outsideBefore_ = describeOutside(root_->path(), board());
  EXPECT_EQ(run(VACATER_PATH, {"160"}).exitStatus, 0);
  EXPECT_EQ(run(GAUGEBAR_PATH, {"5"}).exitStatus, 0);
  EXPECT_EQ(bbs::testing::snapshot(otherBoard), otherBefore);
}

// Root's own board with the emulator's configuration in DOSBOX_CONF: what
// it mounts decides which files a run changes, so as root it is followed
// only when it is root's alone, decided on the open file; the folder it is
// in is checked as every file's is.
TEST_F(RootRun, RootFollowsOnlyAConfigurationOfRootsAlone) {
  SKIP_UNLESS_ROOT();
  for (const std::string& top : {board(), rootOnly()}) {
    ASSERT_EQ(::lchown(top.c_str(), 0, 0), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
    }
  }
  const std::string configuration = rootOnly() + "/dosbox.conf";
  writeFile(configuration, "[autoexec]\nmount c " + (*root_ / "C") + "\nc:\n");
  const bbs::testing::ScopedVariable named("DOSBOX_CONF", configuration);
  outsideBefore_ = describeOutside(root_->path(), board());
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
  struct Case {
    uid_t owner;
    mode_t mode;
  };
  for (const Case& c : {Case{0, 0664}, Case{0, 0646}, Case{account_, 0644}}) {
    ASSERT_EQ(::chown(configuration.c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod(configuration.c_str(), c.mode), 0);
    outsideBefore_ = describeOutside(root_->path(), board());
    for (const auto& [program, argument] :
         {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
      const ProgramRun ran = run(program, {argument});
      EXPECT_EQ(ran.exitStatus, 3) << ran.output;
      EXPECT_NE(
          ran.output.find("The emulator's configuration " + configuration +
                          " cannot be followed (it can be written by accounts "
                          "other than root; to fix: chown root: " +
                          configuration + " && chmod go-w " + configuration +
                          "); nothing was changed.\n"),
          std::string::npos)
          << ran.output;
    }
  }
  EXPECT_EQ(bbs::testing::snapshot(board()), before);
  // Root's alone, it gives the drives.
  ASSERT_EQ(::chown(configuration.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(configuration.c_str(), 0644), 0);
  outsideBefore_ = describeOutside(root_->path(), board());
  const ProgramRun purge = run(VACATER_PATH, {"160"});
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_NE(purge.output.find("Drives as mounted in " + configuration),
            std::string::npos)
      << purge.output;
}

// The example service keeps only the capabilities to change identity, so
// root cannot look into a home folder of mode 0700, Debian's default for a
// new account, where the board lies: both programs still work, since the
// board directory the run is started in is examined on its open handle and
// the account's identity taken before any path through the home is used.
TEST_F(RootRun, TheServicesCapabilitiesReachABoardInAClosedHome) {
  SKIP_UNLESS_ROOT();
  if (!haveCommand("setpriv")) GTEST_SKIP() << "setpriv (util-linux) needed";
  // The programs are started through runProgram(), which hands them to an
  // emulator of another machine where the tests run under one.
  if (runProgram("/usr/bin/setpriv", {"--version"}, board(), {}).exitStatus !=
      0) {
    GTEST_SKIP() << "setpriv cannot be started as the programs are here";
  }
  const std::string home = *root_ / "HOME";
  fs::create_directories(home + "/C");
  fs::copy(board(), home + "/C/TG", fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), account_, accountGroup_), 0);
  }
  ASSERT_EQ(::chown(home.c_str(), account_, accountGroup_), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  const std::vector<std::string> asTheService = {
      "--bounding-set=-all,+setuid,+setgid", "--inh-caps=-all"};
  for (const auto& [program, argument] :
       {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
    std::vector<std::string> arguments = asTheService;
    arguments.push_back(program);
    arguments.push_back(argument);
    const ProgramRun ran =
        runProgram("/usr/bin/setpriv", arguments, home + "/C/TG", {});
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
  }
  struct stat made {};
  ASSERT_EQ(::stat((home + "/C/TG/BULLETIN/BULLET5.MSG").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, account_);
  ASSERT_EQ(::stat((home + "/C/TG/DATA/NAMES.LST").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, account_);
  // The home was the test's own; what is left outside it is as it was.
  fs::remove_all(home);
}
