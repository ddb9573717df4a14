// The host services where POSIX hosts have more to show: permission bits,
// file-size limits and read-only files.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "common/board/board_files.h"
#include "common/host/env.h"
#include "common/host/file_replacement.h"
#include "common/host/terminal.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::directoryNames;
using testing::makeDirectories;
using testing::readFile;
using testing::replaceFile;
using testing::writeFile;

// createNewFile() makes the new file with mode 0600 and giveWhatTheOldFileHas() then copies the
// old one's bits. Mode 0640 tells that copy apart from the bare 0600, and from the 0644 a new file
// gets under a umask of 022.
TEST(PosixEnvTest, ReplacementKeepsPermissionBits) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  writeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replaceFile(path, "new content").ok());
  EXPECT_EQ(readFile(path), "new content");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The whole listing is compared, so a leftover ".NAMES.LST.new-..." file beside the replaced one
  // would fail the test too.
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

TEST(PosixEnvTest, ReplacementKeepsTheBoardUsersOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  testing::ScratchDirectory board;
  const std::string path = board / "STATUS.DAT";
  writeFile(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(replaceFile(path, "new").ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // A file that root creates belongs to user 0, so these numbers can only come from the old file's
  // owner and group being carried over.
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST(PosixEnvTest, FullDiskDuringReplacementLeavesTheOldFileWhole) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  const std::string old(3000, 'o');
  writeFile(path, old);
  // In a child whose files may not grow past 1000 bytes, as on a full disk.
  const pid_t child = ::fork();
  // The child must leave through _exit(): returning would run the destructor of its copy of
  // `board` and the rest of the test program a second time.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit stops writes past byte 1000 but does not shorten the 3000 bytes already there.
    // With SIGXFSZ ignored, such a write fails with EFBIG instead of killing the child.
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Outcome outcome = replaceFile(path, std::string(5000, 'n'));
    ::_exit(outcome.errorNumber());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  // A replacement that wrote over the old file before knowing that the new content fits would show
  // here as a mix of 'n' and 'o' bytes.
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

// A path that goes on below a regular file makes open() fail with ENOTDIR. openError() turns that
// into 3, unlike ENOENT, which openExisting() reports as a missing file.
TEST(PosixEnvTest, AFileInThePlaceOfADirectoryIsPathNotFound) {
  testing::ScratchDirectory board;
  writeFile(board / "FILE", "x");
  std::unique_ptr<HostFile> file;
  EXPECT_EQ(Env::Default()
                ->openExisting(board / "FILE/USER.LST", &file)
                .errorNumber(),
            3);
}

// Runs `body` in a child process and gives its exit status, so that limits
// and descriptors changed for a case never reach the test itself.
int inChild(const std::function<int()>& body) {
  // Only a number comes back from the child. A failed EXPECT inside `body` would be counted in the
  // child's copy of the test program and lost, so bodies return their findings instead.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  // A child killed by a signal has no exit status. It gives -1, which no real status (0 to 255)
  // can equal.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs `body` in a child process as `user`, as inChild does; as root, the
// child takes that account's group and number first (-1 when it cannot).
int asUser(unsigned user, const std::function<int()>& body) {
  return inChild([&] {
    // Without root the account cannot be changed, so `body` runs as whoever runs the tests and
    // `user` goes unused.
    if (::geteuid() == 0) {
      const passwd* account = ::getpwuid(user);
      // The order matters: setuid() comes last because, once root is given up, the process may no
      // longer change its groups. Dropping the extra groups keeps root's own memberships from
      // granting access.
      if (account == nullptr || ::setgroups(0, nullptr) != 0 ||
          ::setgid(account->pw_gid) != 0 || ::setuid(user) != 0) {
        // Status 255 differs from the 5 and 1 that the callers expect, so a failed switch of
        // account cannot pass for a result.
        return 255;
      }
    }
    return body();
  });
}

// Read-only files are refused to an account other than root, which may
// write any file: as root the case runs as "nobody".
TEST(PosixEnvTest, ReadOnlyFilesAreRefused) {
  const std::optional<unsigned> user = testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no account that file permissions hold for";
  testing::ScratchDirectory board;
  const std::string path = board / "USER.LST";
  writeFile(path, "users");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(
      asUser(*user,
             [&] {
               std::unique_ptr<HostFile> file;
               // Opening with O_RDWR meets EACCES on a 0444 file, which openError() reports as 5.
               return Env::Default()->openExisting(path, &file).errorNumber();
             }),
      5);
  EXPECT_EQ(
      asUser(*user, [&] { return replaceFile(path, "new").errorNumber(); }), 5);
  // Looking only finds the same, opening nothing.
  EXPECT_EQ(asUser(*user,
                   [&] {
                     // The explanation is text and cannot travel in an exit status, so the child
                     // compares it and returns 1 for a match.
                     return Env::Default()->lookWritable(path).explanation() ==
                                    "read-only"
                                ? 1
                                : 0;
                   }),
            1);
  // A folder can be asked about as well as a file, since lookWritable() opens nothing.
  EXPECT_TRUE(Env::Default()->lookWritable(board.path()).ok());
  EXPECT_EQ(readFile(path), "users");
}

// A file system mounted read-only is seen by looking, whoever looks.
TEST(PosixEnvTest, LookingFindsAReadOnlyMedium) {
  std::string mountPoint;
  {
    std::FILE* mounts = std::fopen("/proc/mounts", "r");
    if (mounts == nullptr) GTEST_SKIP() << "no /proc/mounts";
    // Each array is one byte longer than the width in its conversion, which leaves room for the
    // closing zero. The two "%*d" fields are read but not counted, hence the 4.
    char device[512], point[512], type[128], options[512];
    while (mountPoint.empty() &&
           std::fscanf(mounts, "%511s %511s %127s %511s %*d %*d", device, point,
                       type, options) == 4) {
      // Only a leading "ro" option counts. Options such as "rw,errors=remount-ro" contain the same
      // letters, but on a writable mount.
      const std::string flags = options;
      if (flags == "ro" || flags.rfind("ro,", 0) == 0) mountPoint = point;
    }
    std::fclose(mounts);
  }
  if (mountPoint.empty()) GTEST_SKIP() << "nothing is mounted read-only";
  const Outcome looked = Env::Default()->lookWritable(mountPoint);
  EXPECT_EQ(looked.errorNumber(), kAccessDenied);
  // lookWritable() can learn this from EROFS or from the ST_RDONLY flag; both ways give the same
  // words.
  EXPECT_EQ(looked.explanation(), "on a read-only medium");
}

// Follows symbolic links, and gives 0 when the file cannot be examined.
ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(PosixEnvTest, ALinkedFileIsReplacedThroughItsLink) {
  testing::ScratchDirectory root;
  makeDirectories(root / "board");
  makeDirectories(root / "shared");
  writeFile(root / "shared/names.copy", "old");
  // A relative link to a link to the shared copy.
  ASSERT_EQ(::symlink("../shared/names.copy", (root / "board/link").c_str()),
            0);
  // finalTarget() joins each relative target to the folder of its link: board/NAMES.LST leads to
  // board/link, then to board/../shared/names.copy, which is no link and ends the walk.
  ASSERT_EQ(::symlink("link", (root / "board/NAMES.LST").c_str()), 0);
  ASSERT_TRUE(replaceFile(root / "board/NAMES.LST", "new index").ok());
  EXPECT_EQ(readFile(root / "shared/names.copy"), "new index");
  struct stat info {};
  ASSERT_EQ(::lstat((root / "board/NAMES.LST").c_str(), &info), 0);
  // A rename onto the board's name would have put a regular file where the link was and left the
  // shared copy with its old content.
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(directoryNames(root / "shared"),
            std::vector<std::string>{"names.copy"});
}

// A rename would give NAMES.LST a new inode and leave COPY with the old content, so a file with a
// second name has to be written where it is.
TEST(PosixEnvTest, AHardLinkedFileIsRewrittenInPlace) {
  testing::ScratchDirectory root;
  writeFile(root / "NAMES.LST", std::string(100, 'o'));
  ASSERT_EQ(::link((root / "NAMES.LST").c_str(), (root / "COPY").c_str()), 0);
  const ino_t inode = inodeOf(root / "NAMES.LST");
  // Shorter and longer content: the file is cut or grown to fit.
  for (const std::string& contents :
       {std::string(40, 's'), std::string(300, 'l')}) {
    // The first round goes from 100 bytes to 40, the second from 40 to 300. Without the cut, 60
    // 'o' bytes would still follow the 's' ones.
    ASSERT_TRUE(replaceFile(root / "NAMES.LST", contents).ok());
    EXPECT_EQ(readFile(root / "NAMES.LST"), contents);
    EXPECT_EQ(readFile(root / "COPY"), contents);
    EXPECT_EQ(inodeOf(root / "NAMES.LST"), inode);
  }
  EXPECT_EQ(directoryNames(root.path()),
            (std::vector<std::string>{"COPY", "NAMES.LST"}));
}

TEST(PosixEnvTest, ADiscardedRewriteInPlaceGivesItsRoomBack) {
  testing::ScratchDirectory root;
  const std::string path = root / "NAMES.LST";
  const std::string old(4096, 'o');
  writeFile(path, old);
  // The second name forces the rewrite in place, where room is set aside in the old file itself
  // rather than in a new one.
  ASSERT_EQ(::link(path.c_str(), (root / "COPY").c_str()), 0);
  const auto allocatedBytes = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // The size would not show reserved room, as blocks can be allocated past the end of the file
    // without changing it. st_blocks counts them, in units of 512 bytes.
    return static_cast<uint64_t>(info.st_blocks) * 512;
  };
  const uint64_t before = allocatedBytes();
  {
    // `pending` is destroyed at the end of this block without being carried out, and that must
    // undo the reservation.
    std::unique_ptr<PendingReplacement> pending;
    ASSERT_TRUE(prepareFileReplacement(*Env::Default(), path,
                                       std::string(8 << 20, 'n'), &pending)
                    .ok());
  }
  EXPECT_EQ(readFile(path), old);
  // The 64 KB of slack allows for the file system's own bookkeeping; the 8 MB of new content, if
  // still reserved, would exceed it 128 times over.
  EXPECT_LE(allocatedBytes(), before + 64 * 1024);
}

TEST(PosixEnvTest, AFullDiskInPlaceChangesNothing) {
  testing::ScratchDirectory root;
  const std::string path = root / "NAMES.LST";
  const std::string old(3000, 'o');
  writeFile(path, old);
  ASSERT_EQ(::link(path.c_str(), (root / "COPY").c_str()), 0);
  const int status = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit lies between the old 3000 bytes and the new 5000. Writing straight away would get
    // as far as byte 4000 and ruin the old content, so the room has to be checked before the first
    // byte changes.
    const rlimit limit{4000, 4000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return replaceFile(path, std::string(5000, 'n')).errorNumber();
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(directoryNames(root.path()),
            (std::vector<std::string>{"COPY", "NAMES.LST"}));
}

TEST(PosixEnvTest, LeftoversOfDeadRunsAreRemovedAndNothingElse) {
  testing::ScratchDirectory root;
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  // Until it is waited for, an ended child still holds its process number and kill() finds it.
  // Only after this does processMayRun() say no.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string deadRun =
      "." + std::string("NAMES.LST.new-") + std::to_string(dead) + "-abc123";
  // The parent process stands for another run that is still going. kill() with signal 0 succeeds
  // or fails with EPERM, and processMayRun() takes both as running.
  const std::string liveRun =
      ".STATUS.DAT.new-" + std::to_string(::getppid()) + "-abc123";
  const std::string ownRun =
      ".BULLET5.ANS.new-" + std::to_string(::getpid()) + "-abc123";
  for (const std::string& name :
       {deadRun, liveRun, ownRun, std::string(".NAMES.LST.new-OldOne"),
        std::string(".STATUS.DAT.new-Recent"), std::string(".USER.LST.new-1-a"),
        std::string("NAMES.LST")}) {
    writeFile(root / name, "x");
  }
  // The earlier form of name counts as left behind once it is old.
  const timeval old[2] = {{1000, 0}, {1000, 0}};
  // Only this file is dated back, to 1000 seconds after the start of 1970.
  // ".STATUS.DAT.new-Recent" has the same form of name but was just written, so age alone decides
  // between the two.
  ASSERT_EQ(::utimes((root / ".NAMES.LST.new-OldOne").c_str(), old), 0);
  removeLeftoverReplacements(*Env::Default(), root / "NAMES.LST",
                             isReplacedBoardFile);
  std::vector<std::string> kept = {ownRun, liveRun, ".STATUS.DAT.new-Recent",
                                   ".USER.LST.new-1-a", "NAMES.LST"};
  // The list is compared in order with directoryNames(), and where the names with process numbers
  // fall depends on those numbers.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(directoryNames(root.path()), kept);
}

// Only the running account's own new content goes: a leftover-named link,
// a second name of another file, and, as root, another account's file stay.
TEST(PosixEnvTest, LeftoversAreOnlyTheRunningAccountsOwnFiles) {
  testing::ScratchDirectory root;
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // Every name made here carries the dead run's number, so by name alone each would be removed;
  // what keeps a file must be what it is.
  const auto leftover = [&](const char* file) {
    return root / ("." + std::string(file) + ".new-" + std::to_string(dead) +
                   "-abc123");
  };
  writeFile(root / "elsewhere", "another file");
  writeFile(leftover("NAMES.LST"), "own");
  ASSERT_EQ(
      ::symlink((root / "elsewhere").c_str(), leftover("STATUS.DAT").c_str()),
      0);
  // A hard link is a regular file owned by the running account, and only its link count of 2 tells
  // it from a leftover.
  ASSERT_EQ(
      ::link((root / "elsewhere").c_str(), leftover("BULLET1.ANS").c_str()), 0);
  const auto nameOf = [&](const std::string& path) {
    return path.substr(root.path().size() + 1);
  };
  std::vector<std::string> kept = {"elsewhere", nameOf(leftover("STATUS.DAT")),
                                   nameOf(leftover("BULLET1.ANS"))};
  // Only root can give a file to another account, so this case is added to the expected names only
  // then.
  if (::geteuid() == 0) {
    writeFile(leftover("BULLET1.MSG"), "another account's");
    ASSERT_EQ(::chown(leftover("BULLET1.MSG").c_str(), 65534, 65534), 0);
    kept.push_back(nameOf(leftover("BULLET1.MSG")));
  }
  removeLeftoverReplacements(*Env::Default(), root / "NAMES.LST",
                             isReplacedBoardFile);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(directoryNames(root.path()), kept);
  EXPECT_EQ(readFile(root / "elsewhere"), "another file");
}

// New content for a linked board file lies beside the file the link names,
// under the board's own name for it, so that the clean-up knows it there.
TEST(PosixEnvTest, NewContentForALinkedFileIsNamedAndCleanedForTheBoardsName) {
  testing::ScratchDirectory root;
  makeDirectories(root / "board");
  makeDirectories(root / "shared");
  writeFile(root / "shared/status.copy", "old status");
  ASSERT_EQ(
      ::symlink("../shared/status.copy", (root / "board/STATUS.DAT").c_str()),
      0);
  {
    std::unique_ptr<PendingReplacement> pending;
    // This prepares the new content without putting it in place; leaving the block drops it again.
    ASSERT_TRUE(prepareFileReplacement(*Env::Default(),
                                       root / "board/STATUS.DAT", "new status",
                                       &pending)
                    .ok());
    const std::vector<std::string> beside = directoryNames(root / "shared");
    // The two names are status.copy and the new content, whose leading dot sorts it first.
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_EQ(beside[0].rfind(
                  ".STATUS.DAT.new-" + std::to_string(::getpid()) + "-", 0),
              0u)
        << beside[0];
  }
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  writeFile(root / ("shared/.STATUS.DAT.new-" + std::to_string(dead) + "-0"),
            "left by a killed run");
  // The clean-up is given the board's name and has to follow the link to find the folder where the
  // leftover lies.
  removeLeftoverReplacements(*Env::Default(), root / "board/STATUS.DAT",
                             isReplacedBoardFile);
  // The listing also proves that the dropped replacement removed its own file: the clean-up leaves
  // names with a running process's number alone, so it would still be here.
  EXPECT_EQ(directoryNames(root / "shared"),
            std::vector<std::string>{"status.copy"});
  EXPECT_EQ(readFile(root / "shared/status.copy"), "old status");
}

// FIFOs, devices and sockets in place of board files are refused at once,
// saying what they are, and never opened for writing.
TEST(PosixEnvTest, SpecialFilesAreRefusedWithoutWaiting) {
  testing::ScratchDirectory root;
  const std::string fifo = root / "FIFO.LST";
  // Opening a FIFO for reading normally waits until a writer comes, so without the check
  // beforehand this test could hang rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = root / "NULL.LST";
  // Making a device node takes root, so a link to an existing device is used; stat() follows it
  // and sees the device.
  ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
  const std::string socketPath = root / "SOCKET.LST";
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name must be shorter than sun_path: copy() adds no closing zero, and the one needed comes
  // from the zeroed structure.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address),
            0);
  struct Case {
    std::string path;
    std::string kind;
  };
  const Case cases[] = {{fifo, "a FIFO, not a file"},
                        {device, "a character device, not a file"},
                        {socketPath, "a socket, not a file"}};
  Env& env = *Env::Default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<HostFile> file;
    Outcome outcome = env.openExisting(c.path, &file);
    EXPECT_EQ(outcome.errorNumber(), 5);
    EXPECT_EQ(outcome.explanation(), c.kind);
    outcome = env.openForReading(c.path, &file);
    EXPECT_EQ(outcome.errorNumber(), 5);
    EXPECT_EQ(outcome.explanation(), c.kind);
    std::string reason;
    EXPECT_EQ(checkFileReplaceable(env, c.path, &reason).errorNumber(), 5);
    EXPECT_EQ(reason, c.kind);
    std::unique_ptr<PendingReplacement> pending;
    // The refusal has to come before anything is renamed, since a rename would quietly put a
    // regular file in the place of the FIFO, link or socket.
    EXPECT_EQ(
        prepareFileReplacement(env, c.path, "new", &pending).errorNumber(), 5);
  }
  ::close(listening);
  EXPECT_EQ(directoryNames(root.path()),
            (std::vector<std::string>{"FIFO.LST", "NULL.LST", "SOCKET.LST"}));
}

TEST(PosixEnvTest, TheLogicalCurrentDirectoryIsTheOneThroughTheLink) {
  testing::ScratchDirectory root;
  makeDirectories(root / "real/TG");
  makeDirectories(root / "C");
  ASSERT_EQ(::symlink((root / "real/TG").c_str(), (root / "C/TG").c_str()), 0);
  struct Case {
    std::string pwd;
    bool logical;
  };
  // The second and third paths do lead to the current directory but hold "." or ".." parts; the
  // fourth is well formed but has another inode; the last is not absolute. Each must fall back to
  // the resolved path.
  const Case cases[] = {
      {root / "C/TG", true},
      {root / "C/TG/.", false},
      {root / "C/../C/TG", false},
      {root / "C", false},  // names another directory
      {"C/TG", false},
  };
  for (const Case& c : cases) {
    // Each case needs its own process: the working directory and PWD belong to the whole process,
    // and PosixEnv keeps the first directory it opened as the board's until the end.
    const int status = inChild([&] {
      if (::chdir((root / "C/TG").c_str()) != 0) return 2;
      ::setenv("PWD", c.pwd.c_str(), 1);
      const std::string seen = Env::Default()->currentDirectory();
      // For a refused PWD the expected answer is the path with its links resolved, ending in
      // real/TG, as getcwd() reports it. Status 1 means a wrong answer, 2 a failed chdir().
      return seen == (c.logical ? c.pwd : std::string(::realpath(".", nullptr)))
                 ? 0
                 : 1;
    });
    EXPECT_EQ(status, 0) << c.pwd;
  }
}

TEST(PosixEnvTest, AReaderThatWentAwayOnlyEndsTheOutput) {
  const int status = inChild([] {
    Terminal& terminal = *Terminal::Default();
    int ends[2];
    // The pipe is made inside the child, so once its read end is closed no reader is left
    // anywhere, and writing to it raises SIGPIPE or fails with EPIPE.
    if (::pipe(ends) != 0) return 2;
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    // Far more than a pipe holds, so a write fails for certain.
    for (int i = 0; i < 20000; ++i) {
      terminal.writeOutput("a line of the report\n");
    }
    terminal.flushOutput();
    // Output after the failure must be harmless too, not just the write that first met the closed
    // pipe.
    terminal.writeOutput("more");
    terminal.flushOutput();
    return 7;
  });
  // Reaching 7 shows that the child ran to its last line; death by SIGPIPE would give -1 from
  // inChild().
  EXPECT_EQ(status, 7);
}

}  // namespace
}  // namespace bbs
