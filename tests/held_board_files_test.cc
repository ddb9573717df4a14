// The built vacater beside another process that holds a board file open,
// as an emulator does while a caller is online: every run, a preview too,
// ends with the board-in-use line and status 75, and no byte of the board
// changes. Also as root over a board another account owns and runs.
// POSIX hosts with a process table (/proc).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

namespace fs = std::filesystem;
using bbs::testing::lines;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// `sleep`, started with the file at `path` open for reading and writing on
// descriptor 3, as `account` when given; killed when destroyed.
class HoldingProcess {
 public:
  HoldingProcess(const std::string& path, std::optional<uid_t> account) {
    std::optional<gid_t> group;
    if (account) group = ::getpwuid(*account)->pw_gid;
    process_ = ::fork();
    if (process_ == 0) {
      if (account && (::setgroups(0, nullptr) != 0 || ::setgid(*group) != 0 ||
                      ::setuid(*account) != 0)) {
        ::_exit(126);
      }
      const int file = ::open(path.c_str(), O_RDWR);
      if (file < 0 || ::dup2(file, 3) != 3) ::_exit(127);
      ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~HoldingProcess() {
    if (process_ <= 0) return;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }

  pid_t id() const { return process_; }

  // Whether it runs `sleep` with the file open, waiting up to 5 seconds.
  bool holding() const {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream comm("/proc/" + std::to_string(process_) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name == "sleep") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t process_ = -1;
};

class HeldBoardFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc on this host";
    bbs::testing::makeDirectories(board() + "/DATA");
    writeFile(board() + "/STATUS.DAT",
              bbs::testing::rawStatus(
                  {.dataDirectory = "C:\\TG\\DATA\\", .activeUserCount = 3}));
    writeFile(board() + "/DATA/NAMES.LST",
              purge::testing::rawNameEntry("SysOp", 0));
    const bbs::Date today = bbs::Env::Default()->today();
    writeFile(board() + "/DATA/USER.LST",
              purge::testing::rawUserFile({
                  {"RECENT CALLER", purge::testing::daysAgo(today, 10)},
                  {"GONE SINCE 1999", "12/28/99"},
                  {"BOB", purge::testing::daysAgo(today, 717)},
              }));
  }

  std::string board() const { return root_ / "C/TG"; }

  // Runs vacater with `arguments` while a process (as `account`, when
  // given) holds `held` (below the board) open, and expects the refusal
  // with nothing changed.
  void expectRefused(const std::string& held,
                     const std::vector<std::string>& arguments,
                     std::optional<uid_t> account = std::nullopt) {
    SCOPED_TRACE(held + " " + arguments.back());
    const bbs::testing::Snapshot before = bbs::testing::snapshot(root_.path());
    const HoldingProcess holder(board() + "/" + held, account);
    ASSERT_TRUE(holder.holding());
    const auto run =
        runProgram(VACATER_PATH, arguments, board(), {.captureError = true});
    const std::string line = "The board is in use: sleep (process " +
                             std::to_string(holder.id()) + ") holds " +
                             fs::path(held).filename().string() +
                             "; nothing was changed.";
    EXPECT_EQ(run.exitStatus, bbs::kBoardBusy) << run.output;
    EXPECT_EQ(lines(run.output).back(), line);
    EXPECT_EQ(run.errorOutput, line + "\n");
    EXPECT_TRUE(bbs::testing::snapshot(root_.path()) == before);
  }

  bbs::testing::ScratchDirectory root_;
};

TEST_F(HeldBoardFiles, AnotherProcessHoldingABoardFileStopsEveryRun) {
  for (const char* held : {"DATA/USER.LST", "DATA/NAMES.LST", "STATUS.DAT"}) {
    expectRefused(held, {"160"});
    expectRefused(held, {"160", "-K"});
    expectRefused(held, {"160", "-P"});
  }
  // Let go, the board is purged as ever.
  const auto run = runProgram(VACATER_PATH, {"160"}, board());
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(lines(run.output).back(), "    Total of 2 Users deleted...");
}

// Root's nightly run over the board of the emulator's account (tgboard,
// which .ci/run creates), whose process holds the file: the run, become
// that account, sees its processes.
TEST_F(HeldBoardFiles, RootSeesTheBoardAccountsEmulator) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as another account need root";
  const passwd* account = ::getpwnam("tgboard");
  if (account == nullptr) GTEST_SKIP() << "no scratch account tgboard";
  const uid_t user = account->pw_uid;
  const gid_t group = account->pw_gid;
  ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0);
  }
  expectRefused("DATA/USER.LST", {"160"}, user);
  expectRefused("DATA/NAMES.LST", {"160", "-P"}, user);
}

}  // namespace
