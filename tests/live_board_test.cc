// A live board in DOSBox, with small DOS programs standing in for the
// board (tests/dos/): a caller online whose logon wrote his record into
// DOSBox's own buffer and who keeps USER.LST open until he logs off; the
// board holding STATUS.DAT or NAMES.LST open with one of its bytes
// changed; and the board's batch file, which ends DOSBox for the nightly
// event. While the board holds its files no purge changes anything; once
// they are closed a purge keeps what the board wrote; the runner runs the
// maintenance once per event, with the board stopped, and starts the board
// again. POSIX hosts with Debian's dosbox run headless; skipped with the
// reason where dosbox or nasm is missing or the programs run through an
// emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/dosbox_session.h"
#include "common/testing/scratch_account.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"
#include "runner/testing/event_board.h"

namespace {

namespace fs = std::filesystem;
using bbs::testing::DosboxSession;
using bbs::testing::makeDirectories;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::ScopedVariable;
using bbs::testing::writeFile;
using purge::testing::daysAgo;
using purge::testing::RawUser;

// Where the build put the assembled stand-ins; empty without nasm.
#ifdef DOS_STAND_INS
constexpr char kStandIns[] = DOS_STAND_INS;
#else
constexpr char kStandIns[] = "";
#endif
// The machine the programs were built for when it is not this one.
#ifdef CROSS_BUILT_FOR
constexpr char kCrossBuiltFor[] = CROSS_BUILT_FOR;
#else
constexpr char kCrossBuiltFor[] = "";
#endif

constexpr size_t kRecordSize = 893;
constexpr size_t kCountOffset = 5415;
// A byte of STATUS.DAT the board keeps and the purge has no business with.
constexpr size_t kBoardByte = 4000;

// Empty when `actual` holds the bytes `expected`; else where they part, so
// that a failure does not print whole files.
std::string difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    ++at;
  }
  return std::to_string(actual.size()) + " bytes where " +
         std::to_string(expected.size()) +
         " were expected, the first different at offset " + std::to_string(at);
}

// The board's files as a purge leaves them when it removes the users of
// `users` (user i is record i) named in `gone`.
struct PurgedBoard {
  std::string userFile;
  std::string nameIndex;
  int activeCount = 0;
};
PurgedBoard purged(std::vector<RawUser> users,
                   const std::set<std::string>& gone, bool killed) {
  std::string userFile = purge::testing::rawUserFile(users);
  for (size_t i = 0; i < users.size(); ++i) {
    if (gone.count(users[i].name) == 0) continue;
    const size_t at = (i + 1) * kRecordSize;
    userFile.replace(
        at, kRecordSize,
        purge::testing::purgedRecord(userFile.substr(at, kRecordSize), killed));
    users[i].deletedFlag = 1;
  }
  const auto index = purge::testing::nameIndexOf(users);
  return {userFile, purge::testing::rawNameIndex(index),
          static_cast<int>(index.size()) - 1};
}

// The active user count STATUS.DAT bytes `status` hold.
int activeCount(const std::string& status) {
  return static_cast<unsigned char>(status.at(kCountOffset)) |
         static_cast<unsigned char>(status.at(kCountOffset + 1)) << 8;
}

// `status` with the active user count `count`.
std::string withCount(std::string status, int count) {
  status.at(kCountOffset) = static_cast<char>(count & 0xff);
  status.at(kCountOffset + 1) = static_cast<char>(count >> 8);
  return status;
}

// Why the programs cannot run here beside this host's DOSBox, tried in
// scratch folder `scratch`; empty when they can.
std::string whyNoLiveBoard(const std::string& scratch) {
  if (kCrossBuiltFor[0] != '\0') {
    return std::string("the programs are built for ") + kCrossBuiltFor +
           " and run through its emulator, which cannot share a live board "
           "with this host's DOSBox";
  }
  return bbs::testing::whyDosboxCannotRun(scratch);
}

// A board as DOSBox runs it: the host folder c is drive C:, the board is
// C:\TG (STATUS.DAT), its data C:\TG\DATA and its bulletins C:\TG\BULL;
// the stand-ins lie in C:\, and the folder sig, drive D:, holds the signals
// between the board and the test. Three users: STAYS called yesterday, BOB
// has been away 717 days and GOES 400. DOSBOX_CONF names the board's
// configuration, which mounts both drives.
class LiveBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kStandIns[0] == '\0') {
      GTEST_SKIP() << "no nasm when this was built, so no DOS stand-ins for "
                      "the board (Debian: apt-get install nasm)";
    }
    const std::string why = whyNoLiveBoard(root.path());
    if (!why.empty()) GTEST_SKIP() << why;

    makeDirectories(data());
    makeDirectories(board() + "/BULL");
    makeDirectories(root / "sig");
    for (const char* program : {"CALLER.COM", "TALLY.COM"}) {
      writeFile(root / "c/" + program,
                readFile(std::string(kStandIns) + "/" + program));
    }
    status_ = bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                       .bulletinDirectory = "C:\\TG\\BULL\\",
                                       .systemTitle = "The Live Wire",
                                       .activeUserCount = 3});
    writeFile(board() + "/STATUS.DAT", status_);
    writeFile(data() + "/USER.LST", purge::testing::rawUserFile(users_));
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameIndex(
                                         purge::testing::nameIndexOf(users_)));
    named_ = std::make_unique<ScopedVariable>("DOSBOX_CONF", configuration());
  }

  std::string board() const { return root / "c/TG"; }
  std::string data() const { return board() + "/DATA"; }
  std::string configuration() const { return root / "dosbox.conf"; }
  std::string dosboxLog() const { return root / "dosbox.log"; }

  // The board's configuration, its autoexec running `commands` (lines)
  // once both drives are mounted, then ending DOSBox.
  void writeConfiguration(const std::string& commands) {
    writeFile(configuration(), "[autoexec]\nmount c " + (root / "c") +
                                   "\nmount d " + (root / "sig") + "\n" +
                                   commands + "exit\n");
  }

  // Starts the board in DOSBox running DOS command `command` from D:, and
  // waits until the stand-in says it holds its file.
  void startBoard(const std::string& command) {
    writeConfiguration("d:\n" + command + "\n");
    dosbox_ = std::make_unique<DosboxSession>(
        bbs::testing::DosboxStart{{configuration()}, dosboxLog()});
    ASSERT_TRUE(bbs::testing::waitForFile(root / "sig/ONLINE", 30))
        << "the stand-in never came online: " << readFile(dosboxLog());
  }

  // Lets the stand-in close its file and waits for DOSBox to end.
  void logOff() {
    writeFile(root / "sig/LOGOFF", "");
    ASSERT_EQ(dosbox_->wait(), 0) << readFile(dosboxLog());
  }

  // The line of a purge refused while the running DOSBox holds `file`.
  std::string inUseLine(const std::string& file) const {
    return "The board is in use: dosbox (process " +
           std::to_string(dosbox_->processId()) + ") holds " + file +
           "; nothing was changed.";
  }

  ProgramRun vacater(const std::vector<std::string>& arguments) {
    return runProgram(VACATER_PATH, arguments, board(),
                      {.errorToOutput = true});
  }

  // Every run of `runs` ends with 75 and the line saying that DOSBox holds
  // `file`, and leaves every byte of the board as it was.
  void expectRefused(const std::vector<std::vector<std::string>>& runs,
                     const std::string& file) {
    const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
    for (const std::vector<std::string>& arguments : runs) {
      SCOPED_TRACE("vacater " + ::testing::PrintToString(arguments));
      const ProgramRun run = vacater(arguments);
      EXPECT_EQ(run.exitStatus, bbs::kBoardBusy) << run.output;
      EXPECT_NE(run.output.find(inUseLine(file) + "\n"), std::string::npos)
          << run.output;
    }
    EXPECT_TRUE(bbs::testing::snapshot(board()) == before)
        << "a board file changed while DOSBox held " << file;
  }

  const bbs::Date today_ = bbs::Env::Default()->today();
  std::vector<RawUser> users_ = {{"STAYS", daysAgo(today_, 1)},
                                 {"BOB", daysAgo(today_, 717)},
                                 {"GOES", daysAgo(today_, 400)}};
  std::string status_;
  // Declared in this order so that DOSBox ends before the variable is
  // restored and the scratch folder goes.
  bbs::testing::ScratchDirectory root;
  std::unique_ptr<ScopedVariable> named_;
  std::unique_ptr<DosboxSession> dosbox_;
};

TEST_F(LiveBoard, APurgeBesideACallerOnlineChangesNothingAndKeepsHimAfter) {
  // BOB logs on: his new date lies in DOSBox's buffer, unseen by the host,
  // and at logoff DOSBox writes his whole record back from memory.
  ASSERT_NO_FATAL_FAILURE(
      startBoard("c:\\CALLER.COM 2 C:\\TG\\DATA\\USER.LST"));
  expectRefused({{"160"}, {"160", "-K"}, {"160", "-P"}, {"160", "-K", "-P"}},
                "USER.LST");
  // GAUGEBAR writes nothing but its bulletin: it runs beside him.
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board());
  const ProgramRun bulletin =
      runProgram(GAUGEBAR_PATH, {"5"}, board(), {.errorToOutput = true});
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
  bbs::testing::Snapshot after = bbs::testing::snapshot(board());
  EXPECT_EQ(after.erase("BULL/BULLET5.ANS") + after.erase("BULL/BULLET5.MSG"),
            2u);
  EXPECT_TRUE(after == before) << "GAUGEBAR changed a board file";
  ASSERT_NO_FATAL_FAILURE(logOff());

  // He called today: a purge now keeps him, active and in the index.
  std::vector<RawUser> users = users_;
  users[1].lastOn = daysAgo(today_, 0);
  ASSERT_EQ(difference(readFile(data() + "/USER.LST"),
                       purge::testing::rawUserFile(users)),
            "")
      << "the caller's logon did not reach USER.LST";
  const ProgramRun run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const PurgedBoard expected = purged(users, {"GOES"}, false);
  EXPECT_EQ(difference(readFile(data() + "/USER.LST"), expected.userFile), "");
  EXPECT_EQ(difference(readFile(data() + "/NAMES.LST"), expected.nameIndex),
            "");
  EXPECT_EQ(expected.activeCount, 2);
  EXPECT_EQ(difference(readFile(board() + "/STATUS.DAT"),
                       withCount(status_, expected.activeCount)),
            "");
}

TEST_F(LiveBoard, AStatusByteTheBoardChangedSurvivesThePurge) {
  ASSERT_NO_FATAL_FAILURE(startBoard(
      "c:\\TALLY.COM " + std::to_string(kBoardByte) + " C:\\TG\\STATUS.DAT"));
  expectRefused({{"160"}, {"160", "-P"}}, "STATUS.DAT");
  ASSERT_NO_FATAL_FAILURE(logOff());

  std::string boardStatus = status_;
  boardStatus.at(kBoardByte) = static_cast<char>(~boardStatus.at(kBoardByte));
  ASSERT_EQ(difference(readFile(board() + "/STATUS.DAT"), boardStatus), "")
      << "the board's byte did not reach STATUS.DAT";
  const ProgramRun run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const PurgedBoard expected = purged(users_, {"BOB", "GOES"}, false);
  EXPECT_EQ(difference(readFile(data() + "/USER.LST"), expected.userFile), "");
  const std::string status = readFile(board() + "/STATUS.DAT");
  EXPECT_EQ(activeCount(status), 1);
  EXPECT_EQ(difference(status, withCount(boardStatus, expected.activeCount)),
            "")
      << "only the active user count may change";
}

TEST_F(LiveBoard, TheNameIndexTheBoardHoldsStopsThePurgeToo) {
  ASSERT_NO_FATAL_FAILURE(
      startBoard("c:\\TALLY.COM 3 C:\\TG\\DATA\\NAMES.LST"));
  expectRefused({{"160"}, {"160", "-K"}}, "NAMES.LST");
  ASSERT_NO_FATAL_FAILURE(logOff());

  // Once the board closed it, the purge builds the index anew.
  const ProgramRun run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const PurgedBoard expected = purged(users_, {"BOB", "GOES"}, false);
  EXPECT_EQ(difference(readFile(data() + "/NAMES.LST"), expected.nameIndex),
            "");
}

// The board's batch file for the nightly event, with CR LF line ends. It
// notes each start of the board in C:\LOG\STARTS.TXT. At the first start
// (no C:\LOG\EVENT.RAN yet) it leaves the flag and ends DOSBox, as the
// board's event does; at a later one it keeps copies of what the
// maintenance left (C:\LOG\SEEN.LST, C:\LOG\SEEN5.ANS), removes the
// bulletin, so that a maintenance after the sysop's quit would show, and
// ends DOSBox as the sysop's quit does.
constexpr char kBoardBatch[] =
    "@echo off\r\n"
    "echo start>>C:\\LOG\\STARTS.TXT\r\n"
    "if exist C:\\LOG\\EVENT.RAN goto again\r\n"
    "echo ran>C:\\LOG\\EVENT.RAN\r\n"
    "echo event>C:\\TG\\NIGHTLY.FLG\r\n"
    "goto end\r\n"
    ":again\r\n"
    "copy C:\\TG\\DATA\\USER.LST C:\\LOG\\SEEN.LST\r\n"
    "copy C:\\TG\\BULLETIN\\BULLET5.ANS C:\\LOG\\SEEN5.ANS\r\n"
    "del C:\\TG\\BULLETIN\\BULLET5.ANS\r\n"
    ":end\r\n";

struct RunnerCase {
  const char* why;
  std::vector<std::string> purgeArguments;  // after DAYS and BULLETIN
  // The flag an event that was cut off left before the runner started; the
  // board then starts as after its event.
  bool flagLeft;
  size_t starts;
};

// The runner with the real DOSBox on the board of EventBoard, whose
// DOSBOX_CONF runs the board's batch file above.
TEST(LiveBoardRunner, RunsTheMaintenanceOncePerEventAndRestartsTheBoard) {
  {
    bbs::testing::ScratchDirectory probe;
    const std::string why = whyNoLiveBoard(probe.path());
    if (!why.empty()) GTEST_SKIP() << why;
  }
  ScopedVariable video("SDL_VIDEODRIVER", "dummy");
  ScopedVariable audio("SDL_AUDIODRIVER", "dummy");
  const RunnerCase cases[] = {
      {"an event", {}, false, 2},
      {"an event with kill mode", {"-K"}, false, 2},
      {"the flag of an event cut off", {}, true, 1},
  };
  for (const RunnerCase& c : cases) {
    SCOPED_TRACE(c.why);
    runner::testing::EventBoard board;
    if (!board.whyCannotRun().empty()) GTEST_SKIP() << board.whyCannotRun();
    const std::string drive = board.root / "C";
    makeDirectories(drive + "/LOG");
    writeFile(board.boardDirectory() + "/BOARD.BAT", kBoardBatch);
    if (c.flagLeft) {
      writeFile(drive + "/LOG/EVENT.RAN", "ran\r\n");
      writeFile(board.boardDirectory() + "/NIGHTLY.FLG", "event\r\n");
    }
    // What the board writes belongs to the board's account too.
    struct stat owner {};
    ASSERT_EQ(::stat(board.boardDirectory().c_str(), &owner), 0);
    ASSERT_TRUE(bbs::testing::giveTree(drive, owner.st_uid, owner.st_gid));
    const std::string configuration = board.root / "dosbox.conf";
    writeFile(configuration, "[autoexec]\nmount c " + drive +
                                 "\nc:\ncd \\TG\ncall BOARD.BAT\nexit\n");
    ScopedVariable named("DOSBOX_CONF", configuration);
    std::vector<std::string> arguments = {
        "--dosbox", bbs::testing::dosboxProgram(), "160", "5"};
    arguments.insert(arguments.end(), c.purgeArguments.begin(),
                     c.purgeArguments.end());
    const ProgramRun run =
        board.runBoard(arguments, {.killAfterMicroseconds = 120'000'000});

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readFile(drive + "/LOG/STARTS.TXT"),
              c.starts == 2 ? "start\r\nstart\r\n" : "start\r\n")
        << run.output;
    EXPECT_FALSE(fs::exists(board.boardDirectory() + "/NIGHTLY.FLG"));
    // The board found the purge and the bulletin done when it started
    // again, and nothing ran after it ended for good.
    std::string purgedUsers = board.usersBefore();
    purgedUsers.replace(2 * kRecordSize, kRecordSize,
                        purge::testing::purgedRecord(
                            purgedUsers.substr(2 * kRecordSize, kRecordSize),
                            !c.purgeArguments.empty()));
    EXPECT_EQ(difference(readFile(drive + "/LOG/SEEN.LST"), purgedUsers), "");
    EXPECT_EQ(difference(board.users(), purgedUsers), "");
    EXPECT_NE(readFile(drive + "/LOG/SEEN5.ANS").find("The Night Owl"),
              std::string::npos)
        << "no bulletin when the board started again";
    EXPECT_TRUE(fs::exists(board.boardDirectory() + "/BULLETIN/BULLET5.MSG"));
    EXPECT_FALSE(board.bulletinWritten())
        << "the maintenance ran after the board ended for good";
  }
}

}  // namespace
