// Board files mounted on their own, as a container's single-file volumes
// are: the file cannot be renamed over, so it is rewritten in place, and a
// purge that changed USER.LST never stops half-way for it. POSIX hosts, as
// root, in a mount namespace of the test's own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::lines;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Why mounts cannot be made here; empty once the process has a mount
// namespace of its own whose mounts nobody else sees.
std::string whyNoMounts() {
  static const std::string reason = []() -> std::string {
    if (::geteuid() != 0) return "mounting files needs root";
    if (::unshare(CLONE_NEWNS) != 0) {
      return "no mount namespace of our own: " +
             std::string(std::strerror(errno));
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "mounts cannot be made private: " +
             std::string(std::strerror(errno));
    }
    return "";
  }();
  return reason;
}

TEST(MountedFiles, BoardFilesMountedOnTheirOwnAreRewrittenInPlace) {
  if (const std::string why = whyNoMounts(); !why.empty()) GTEST_SKIP() << why;
  const bbs::testing::ScratchDirectory root;
  const std::string board = root / "TG";
  bbs::testing::makeDirectories(board + "/DATA");
  bbs::testing::makeDirectories(root / "volumes");
  const bbs::Date today = bbs::Env::Default()->today();
  const std::vector<purge::testing::RawUser> users = {
      {"RECENT CALLER", purge::testing::daysAgo(today, 10)},
      {"GONE SINCE 1999", "12/28/99"},
      {"ANOTHER REGULAR", purge::testing::daysAgo(today, 3)},
  };
  writeFile(board + "/DATA/USER.LST", purge::testing::rawUserFile(users));
  // The volumes' own files, and the board's names they are mounted on.
  const std::string status = root / "volumes/STATUS.DAT";
  const std::string index = root / "volumes/NAMES.LST";
  writeFile(status, bbs::testing::rawStatus(
                        {.dataDirectory = "DATA\\", .activeUserCount = 3}));
  writeFile(index, purge::testing::rawNameEntry("SysOp", 0));
  writeFile(board + "/STATUS.DAT", "");
  writeFile(board + "/DATA/NAMES.LST", "");
  ASSERT_EQ(::mount(status.c_str(), (board + "/STATUS.DAT").c_str(), nullptr,
                    MS_BIND, nullptr),
            0)
      << std::strerror(errno);
  ASSERT_EQ(::mount(index.c_str(), (board + "/DATA/NAMES.LST").c_str(), nullptr,
                    MS_BIND, nullptr),
            0)
      << std::strerror(errno);
  struct Unmount {
    std::string board;
    ~Unmount() {
      ::umount2((board + "/DATA/NAMES.LST").c_str(), MNT_DETACH);
      ::umount2((board + "/STATUS.DAT").c_str(), MNT_DETACH);
    }
  } unmount{board};

  const bbs::testing::ProgramRun run = runProgram(VACATER_PATH, {"160"}, board);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(lines(run.output).back(), "    Total of 1 Users deleted...");
  std::vector<purge::testing::RawUser> remaining = users;
  remaining[1].deletedFlag = 1;
  EXPECT_EQ(readFile(index), purge::testing::rawNameIndex(
                                 purge::testing::nameIndexOf(remaining)));
  const std::string newStatus = readFile(status);
  ASSERT_EQ(newStatus.size(), 5666u);
  EXPECT_EQ(newStatus[5415], 2);
  EXPECT_EQ(newStatus[5416], 0);
  // Nothing was left beside the mounted files.
  EXPECT_EQ(bbs::testing::directoryNames(board),
            (std::vector<std::string>{"DATA", "STATUS.DAT"}));
  EXPECT_EQ(bbs::testing::directoryNames(board + "/DATA"),
            (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
}

}  // namespace
