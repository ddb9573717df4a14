// The host services where POSIX hosts have more to show: permission bits,
// file-size limits and read-only files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/env.h"
#include "common/testing/board_testing.h"

namespace bbs {
namespace {

using testing::directoryNames;
using testing::readFile;
using testing::writeFile;

// Runs both steps of a replacement and returns the first failure. The pending object dies on
// return, so a temporary file that was not committed is gone before the caller looks at the
// directory.
Outcome replace(const std::string& path, const std::string& contents) {
  std::unique_ptr<PendingReplacement> pending;
  Outcome outcome =
      Env::Default()->prepareReplacement(path, contents, &pending);
  if (outcome.ok()) outcome = pending->commit();
  return outcome;
}

TEST(PosixEnvTest, ReplacementKeepsPermissionBits) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  writeFile(path, "old");
  // mkstemp() creates files as 0600, so finding 0640 afterwards shows that the bits were copied
  // from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replace(path, "new content").ok());
  EXPECT_EQ(readFile(path), "new content");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The directory listing would also show a temporary file left behind.
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

TEST(PosixEnvTest, ReplacementKeepsTheBoardUsersOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  testing::ScratchDirectory board;
  const std::string path = board / "STATUS.DAT";
  writeFile(path, "old");
  // The file goes to an id other than root's 0, so a replacement left with root's ownership would
  // be noticed.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(replace(path, "new").ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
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
  // The limit is set in a child process because it would otherwise hold for the remaining tests as
  // well.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The first 1000 bytes fit and the next write fails with EFBIG, which must surface as 101. The
    // exit status carries the number back to the parent, as it fits in the eight bits available.
    const Outcome outcome = replace(path, std::string(5000, 'n'));
    ::_exit(outcome.errorNumber());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

TEST(PosixEnvTest, AFileInThePlaceOfADirectoryIsPathNotFound) {
  testing::ScratchDirectory board;
  writeFile(board / "FILE", "x");
  std::unique_ptr<HostFile> file;
  EXPECT_EQ(Env::Default()
                ->openExisting(board / "FILE/USER.LST", &file)
                .errorNumber(),
            3);
}

TEST(PosixEnvTest, ReadOnlyFilesAreRefused) {
  // Permission bits do not stop root, so neither refusal below would happen.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root, which may write any file";
  }
  testing::ScratchDirectory board;
  const std::string path = board / "USER.LST";
  writeFile(path, "users");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::unique_ptr<HostFile> file;
  EXPECT_EQ(Env::Default()->openExisting(path, &file).errorNumber(), 5);
  // Here the refusal comes from the access check in prepareReplacement(), before any temporary
  // file is made; above it comes from open() itself.
  EXPECT_EQ(replace(path, "new").errorNumber(), 5);
  EXPECT_EQ(readFile(path), "users");
}

}  // namespace
}  // namespace bbs
