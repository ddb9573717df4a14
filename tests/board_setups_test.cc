// Both built programs in the setups sysops run them in: started with
// standard descriptors closed, piped into a reader that goes away, as a
// member of the board's group, in a directory only the files of which are
// writable, on linked board files, from a board directory reached through a
// symbolic link or under a stale $PWD, under a second board further up the
// tree, killed at random moments, and on files that cannot be replaced.
// Each case checks the exit status, the output lines and the bytes of every
// board file afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

namespace fs = std::filesystem;
using bbs::testing::directoryNames;
using bbs::testing::lines;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::RunOptions;
using bbs::testing::runProgram;
using bbs::testing::Snapshot;
using bbs::testing::snapshot;
using bbs::testing::writeFile;
using purge::testing::RawNameEntry;
using purge::testing::RawUser;

constexpr size_t kUserRecordSize = 893;
constexpr char kDataDirectory[] = "C:\\TG\\DATA\\";
constexpr char kBulletinDirectory[] = "C:\\TG\\BULLETIN\\";
constexpr char kNoUserFile[] =
    " Could not find/open Telegard 2.5 USER.LST - ???";

// Whether user `number` of a mixed board has not called for years.
using LongGone = std::function<bool(int number)>;

bool everyThirdLongGone(int number) { return number % 3 == 0; }

// The users of a board as sysops have them: user 1 the SysOp, who called
// today; user 2 an exempt old-timer; user 3 deleted by hand long ago; from
// user 4 on callers, of whom the `longGone` ones last called in 1998 and
// the others within the last four months. Names ascend with the number.
std::vector<RawUser> mixedUsers(int count, const LongGone& longGone) {
  const bbs::Date today = bbs::Env::Default()->today();
  std::vector<RawUser> users;
  users.push_back({"SYSOP", purge::testing::daysAgo(today, 0)});
  users.push_back({"CALLER 00002", "01/01/95", 0, true});
  users.push_back({"CALLER 00003", "06/01/97", 1});
  for (int number = 4; number <= count; ++number) {
    char name[24];  // any int fits
    std::snprintf(name, sizeof name, "CALLER %05d", number);
    users.push_back({name, longGone(number)
                               ? "03/15/98"
                               : purge::testing::daysAgo(today, number % 120)});
  }
  return users;
}

// `ansi` and `plain` are a whole bulletin: one report, in colour and
// without.
void expectWholeBulletin(const std::string& ansi, const std::string& plain) {
  EXPECT_EQ(plain, std::regex_replace(ansi, std::regex("\x1b\\[[0-9;]*m"), ""));
  EXPECT_TRUE(plain.starts_with("@7@!\r\n")) << plain.substr(0, 40);
  EXPECT_TRUE(plain.ends_with("**END REPORT**\r\n")) << plain;
  EXPECT_TRUE(ansi.ends_with("\x1b[0m"));
}

// A board as under an emulator: host folder C is drive C:, the board
// C:\TG (or wherever `boardPath` puts it), its data C:\TG\DATA\ and its
// bulletins C:\TG\BULLETIN\, with an index and count that match its users
// and a previous bulletin 5. Purges use the threshold 160 days.
class BoardSetup : public ::testing::Test {
 protected:
  void writeBoard(int userCount, const LongGone& longGone = everyThirdLongGone,
                  const std::string& boardPath = "C/TG") {
    board_ = root / boardPath;
    bbs::testing::makeDirectories(data());
    bbs::testing::makeDirectories(bulletins());
    users_ = mixedUsers(userCount, longGone);
    const std::vector<RawNameEntry> index = purge::testing::nameIndexOf(users_);
    writeFile(board() + "/STATUS.DAT", status(index.size() - 1));
    writeFile(data() + "/USER.LST", purge::testing::rawUserFile(users_));
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameIndex(index));
    writeFile(bulletins() + "/BULLET5.ANS", "old ansi bulletin");
    writeFile(bulletins() + "/BULLET5.MSG", "old plain bulletin");
    usersBefore_ = readFile(data() + "/USER.LST");
    removed_ = 0;
    usersAfter_ = users_;
    for (size_t i = 3; i < users_.size(); ++i) {
      if (longGone(static_cast<int>(i + 1))) {
        usersAfter_[i].deletedFlag = 1;
        ++removed_;
      }
    }
  }

  std::string board() const { return board_; }
  std::string data() const { return board_ + "/DATA"; }
  std::string bulletins() const { return board_ + "/BULLETIN"; }

  std::string status(size_t activeUserCount) const {
    return bbs::testing::rawStatus(
        {.dataDirectory = kDataDirectory,
         .bulletinDirectory = kBulletinDirectory,
         .activeUserCount = static_cast<int>(activeUserCount)});
  }

  // The bytes each board file must hold after a purge.
  std::string usersAfterPurge() const {
    std::string expected = usersBefore_;
    for (size_t i = 0; i < usersAfter_.size(); ++i) {
      if (usersAfter_[i].deletedFlag != users_[i].deletedFlag) {
        expected[(i + 1) * kUserRecordSize +
                 purge::UserRecord::kDeletedFlagOffset] = 1;
      }
    }
    return expected;
  }
  std::vector<RawNameEntry> indexAfterPurge() const {
    return purge::testing::nameIndexOf(usersAfter_);
  }
  std::string namesAfterPurge() const {
    return purge::testing::rawNameIndex(indexAfterPurge());
  }
  std::string statusAfterPurge() const {
    return status(indexAfterPurge().size() - 1);
  }
  std::string lastLineOfPurge() const {
    return "    Total of " + std::to_string(removed_) + " Users deleted...";
  }

  // USER.LST, NAMES.LST and STATUS.DAT hold what the purge leaves, read
  // through `board` (by default the board's own path).
  void expectPurged(std::string board = "") const {
    if (board.empty()) board = board_;
    EXPECT_TRUE(readFile(board + "/DATA/USER.LST") == usersAfterPurge())
        << "USER.LST is not as purged";
    EXPECT_TRUE(readFile(board + "/DATA/NAMES.LST") == namesAfterPurge())
        << "NAMES.LST is not the index of the active users";
    EXPECT_TRUE(readFile(board + "/STATUS.DAT") == statusAfterPurge())
        << "STATUS.DAT does not hold the active user count";
  }

  // Nothing appeared beside the board's files.
  void expectNoOtherFiles() const {
    EXPECT_EQ(directoryNames(board()),
              (std::vector<std::string>{"BULLETIN", "DATA", "STATUS.DAT"}));
    EXPECT_EQ(directoryNames(data()),
              (std::vector<std::string>{"NAMES.LST", "USER.LST"}));
    EXPECT_EQ(directoryNames(bulletins()),
              (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
  }

  void expectFreshBulletin() const {
    expectWholeBulletin(readFile(bulletins() + "/BULLET5.ANS"),
                        readFile(bulletins() + "/BULLET5.MSG"));
  }

  ProgramRun vacater(const std::vector<std::string>& arguments,
                     const RunOptions& options = {}) const {
    return runProgram(VACATER_PATH, arguments, board(), options);
  }
  ProgramRun gaugebar(const RunOptions& options = {}) const {
    return runProgram(GAUGEBAR_PATH, {"5"}, board(), options);
  }

  bbs::testing::ScratchDirectory root;
  std::vector<RawUser> users_;       // as written
  std::vector<RawUser> usersAfter_;  // as a purge with 160 days leaves them
  std::string usersBefore_;
  int removed_ = 0;

 private:
  std::string board_;
};

#define SKIP_UNLESS_RUNNABLE(program, options)                              \
  if (const std::string why = bbs::testing::whyCannotRun(program, options); \
      !why.empty())                                                         \
  GTEST_SKIP() << why

// --- Standard descriptors and readers ------------------------------------

TEST_F(BoardSetup, ClosedStandardDescriptorsLeaveTheBoardFilesAlone) {
  const std::vector<std::vector<int>> setups = {{1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : setups) {
    std::string names;
    for (int descriptor : closed) names += std::to_string(descriptor) + " ";
    SCOPED_TRACE("closed: " + names);
    // 100 removals print more than an output buffer holds, so output is
    // written while USER.LST is open.
    writeBoard(300);
    const ProgramRun run = vacater({"160"}, {.closedDescriptors = closed});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.output, "");
    for (const std::string& file : {data() + "/USER.LST", data() + "/NAMES.LST",
                                    board() + "/STATUS.DAT"}) {
      EXPECT_EQ(readFile(file).find("Telegard Vacater"), std::string::npos)
          << "the banner went into " << file;
    }
    expectPurged();
    expectNoOtherFiles();
  }
}

TEST_F(BoardSetup, AReaderThatGoesAwayEndsOnlyTheOutput) {
  // 1000 removals print far more than a pipe holds, so the purge writes on
  // long after `| head -3` has gone.
  writeBoard(1500, [](int number) { return number % 3 != 1; });
  ASSERT_GE(removed_, 900);
  const ProgramRun run = vacater({"160"}, {.closeOutputAfterLines = 3});
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(lines(run.output).size(), 3u);
  expectPurged();
  expectNoOtherFiles();
}

// --- Owners, groups and permissions ------------------------------------

constexpr unsigned kBoardAccount = 4242;
constexpr unsigned kSysopAccount = 4343;

TEST_F(BoardSetup, ASysopInTheBoardsGroupLeavesOwnerGroupAndModeAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  const RunOptions sysop{.userId = kSysopAccount,
                         .groupId = kSysopAccount,
                         .supplementaryGroups = {kBoardAccount}};
  SKIP_UNLESS_RUNNABLE(VACATER_PATH, sysop);
  writeBoard(30);
  // The board's account owns the board; its group may write everything.
  for (const auto& entry : fs::recursive_directory_iterator(board())) {
    const std::string path = entry.path().string();
    ASSERT_EQ(::chown(path.c_str(), kBoardAccount, kBoardAccount), 0);
    ASSERT_EQ(::chmod(path.c_str(), entry.is_directory() ? 0775 : 0664), 0);
  }
  ASSERT_EQ(::chown(board().c_str(), kBoardAccount, kBoardAccount), 0);
  ASSERT_EQ(::chmod(board().c_str(), 0775), 0);

  const ProgramRun purge = vacater({"160"}, sysop);
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_EQ(lines(purge.output).back(), lastLineOfPurge());
  const ProgramRun bulletin = gaugebar(sysop);
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;

  for (const std::string& file :
       {board() + "/STATUS.DAT", data() + "/USER.LST", data() + "/NAMES.LST",
        bulletins() + "/BULLET5.ANS", bulletins() + "/BULLET5.MSG"}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_uid, kBoardAccount) << file;
    EXPECT_EQ(info.st_gid, kBoardAccount) << file;
    EXPECT_EQ(info.st_mode & 07777, 0664u) << file;
  }
  expectPurged();
  expectFreshBulletin();
  expectNoOtherFiles();
}

TEST_F(BoardSetup, WritableFilesInAnUnwritableDirectoryAreRewrittenInPlace) {
  const std::optional<unsigned> user = bbs::testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no user whom directory permissions bind";
  const RunOptions asUser{.userId = *user};
  SKIP_UNLESS_RUNNABLE(VACATER_PATH, asUser);
  writeBoard(30);
  for (const auto& entry : fs::recursive_directory_iterator(board())) {
    fs::permissions(entry.path(),
                    entry.is_directory() ? fs::perms(0555) : fs::perms(0666));
  }
  fs::permissions(board(), fs::perms(0555));

  const ProgramRun purge = vacater({"160"}, asUser);
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_EQ(lines(purge.output).back(), lastLineOfPurge());
  expectPurged();
  const ProgramRun bulletin = gaugebar(asUser);
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;
  expectFreshBulletin();
  expectNoOtherFiles();
}

// --- Linked files and directories ----------------------------------------

TEST_F(BoardSetup, SymbolicLinksToSharedFilesStayLinks) {
  writeBoard(30);
  const std::string shared = root / "shared";
  bbs::testing::makeDirectories(shared);
  for (const std::string& file :
       {board() + "/STATUS.DAT", data() + "/NAMES.LST",
        bulletins() + "/BULLET5.ANS"}) {
    const std::string target =
        shared + "/" + fs::path(file).filename().string();
    fs::rename(file, target);
    fs::create_symlink(target, file);
  }

  const ProgramRun purge = vacater({"160"});
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  EXPECT_EQ(lines(purge.output).back(), lastLineOfPurge());
  const ProgramRun bulletin = gaugebar();
  EXPECT_EQ(bulletin.exitStatus, 0) << bulletin.output;

  for (const std::string& file :
       {board() + "/STATUS.DAT", data() + "/NAMES.LST",
        bulletins() + "/BULLET5.ANS"}) {
    EXPECT_TRUE(fs::is_symlink(file)) << file << " is no longer a link";
  }
  EXPECT_TRUE(readFile(shared + "/STATUS.DAT") == statusAfterPurge());
  EXPECT_TRUE(readFile(shared + "/NAMES.LST") == namesAfterPurge());
  expectWholeBulletin(readFile(shared + "/BULLET5.ANS"),
                      readFile(bulletins() + "/BULLET5.MSG"));
  expectPurged();
  expectNoOtherFiles();
  EXPECT_EQ(
      directoryNames(shared),
      (std::vector<std::string>{"BULLET5.ANS", "NAMES.LST", "STATUS.DAT"}));
}

TEST_F(BoardSetup, AHardLinkedIndexShowsTheNewIndexUnderBothNames) {
  writeBoard(30);
  const std::string secondName = root / "NAMES.BAK";
  fs::create_hard_link(data() + "/NAMES.LST", secondName);

  const ProgramRun purge = vacater({"160"});
  EXPECT_EQ(purge.exitStatus, 0) << purge.output;
  expectPurged();
  EXPECT_TRUE(fs::equivalent(data() + "/NAMES.LST", secondName))
      << "NAMES.LST is no longer the same file as its second name";
  EXPECT_EQ(fs::hard_link_count(secondName), 2u);
  EXPECT_TRUE(readFile(secondName) == namesAfterPurge());
  expectNoOtherFiles();
}

// STATUS.DAT as a second name of the board's own file, a hard link or a
// symbolic link: the count is written into that file in place, so the link
// stays a link, the other name still shares the file, and its owner, mode
// and inode stay.
TEST_F(BoardSetup, ALinkedStatusFileKeepsItsLinksOwnerAndMode) {
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    writeBoard(30);
    const std::string status = board() + "/STATUS.DAT";
    const std::string boardsFile = root / "STATUS.TG";
    fs::remove(boardsFile);
    if (symbolic) {
      fs::rename(status, boardsFile);
      fs::create_symlink(boardsFile, status);
    } else {
      fs::create_hard_link(status, boardsFile);
    }
    ASSERT_EQ(::chmod(boardsFile.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(boardsFile.c_str(), &before), 0);

    const ProgramRun purge = vacater({"160"});
    EXPECT_EQ(purge.exitStatus, 0) << purge.output;
    EXPECT_EQ(lines(purge.output).back(), lastLineOfPurge());

    EXPECT_EQ(fs::is_symlink(status), symbolic);
    EXPECT_TRUE(fs::equivalent(status, boardsFile))
        << "STATUS.DAT is no longer the board's file";
    EXPECT_EQ(fs::hard_link_count(boardsFile), symbolic ? 1u : 2u);
    struct stat after {};
    ASSERT_EQ(::stat(boardsFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(readFile(boardsFile) == statusAfterPurge());
    expectPurged();
    expectNoOtherFiles();
    if (symbolic) fs::remove(status);
    fs::remove(boardsFile);
  }
}

TEST_F(BoardSetup, ABoardDirectoryReachedThroughALinkIsFoundFromItsPath) {
  // The board really lies in real/BOARD; the sysop reaches it as C/TG, the
  // folder the emulator's C: stands for. Only that path leads to
  // C:\TG\DATA\.
  writeBoard(30, everyThirdLongGone, "real/BOARD");
  bbs::testing::makeDirectories(root / "C");
  fs::create_directory_symlink(board(), root / "C/TG");

  const ProgramRun run = runProgram(VACATER_PATH, {"160"}, root / "C/TG");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(lines(run.output).back(), lastLineOfPurge());
  expectPurged();
  expectNoOtherFiles();
}

TEST_F(BoardSetup, AStalePwdNamingAnotherBoardIsIgnored) {
  // A second board with the same layout, which $PWD names although the
  // program was started in this one.
  writeBoard(30, everyThirdLongGone, "other/C/TG");
  const Snapshot otherBoard = snapshot(root / "other");
  writeBoard(30);

  const ProgramRun run = vacater({"160"}, {.pwd = root / "other/C/TG"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(lines(run.output).back(), lastLineOfPurge());
  expectPurged();
  EXPECT_TRUE(snapshot(root / "other") == otherBoard)
      << "the board $PWD named was changed";
}

// --- A second board further up the tree --------------------------------

TEST_F(BoardSetup, ASecondBoardFurtherUpIsNeverPurged) {
  // This board's C:\TG\DATA\ holds no USER.LST; a board at the top of the
  // tree has TG/DATA/USER.LST and NAMES.LST, which this board's path would
  // name were it looked up from the top.
  writeBoard(30);
  bbs::testing::makeDirectories(root / "TG/DATA");
  fs::rename(data() + "/USER.LST", root / "TG/DATA/USER.LST");
  fs::copy_file(data() + "/NAMES.LST", root / "TG/DATA/NAMES.LST");
  const Snapshot before = snapshot(root.path());

  const ProgramRun run = vacater({"160"});
  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<std::string> output = lines(run.output);
  EXPECT_NE(std::find(output.begin(), output.end(), kNoUserFile), output.end())
      << run.output;
  EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";
  EXPECT_EQ(directoryNames(data()), std::vector<std::string>{"NAMES.LST"});
}

TEST_F(BoardSetup, TheBulletinGoesToTheDriveRootOfThisBoard) {
  // Bulletin directory C:\ is the folder that stands for C:, found from the
  // data directory: not the board directory, and not the top of the tree,
  // which holds another board's bulletin 5.
  for (const bool previousBulletin : {true, false}) {
    SCOPED_TRACE(previousBulletin ? "replacing bulletin 5 at C:\\"
                                  : "the first bulletin 5 at C:\\");
    writeBoard(30);
    std::string withDriveRoot = readFile(board() + "/STATUS.DAT");
    withDriveRoot[80] = 3;
    withDriveRoot.replace(81, 3, "C:\\");
    writeFile(board() + "/STATUS.DAT", withDriveRoot);
    fs::remove(root / "C/BULLET5.ANS");
    fs::remove(root / "C/BULLET5.MSG");
    if (previousBulletin) {
      writeFile(root / "C/BULLET5.ANS", "old ansi bulletin");
      writeFile(root / "C/BULLET5.MSG", "old plain bulletin");
    }
    writeFile(root / "BULLET5.ANS", "other board's ansi bulletin");
    writeFile(root / "BULLET5.MSG", "other board's plain bulletin");

    const ProgramRun run = gaugebar();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "");
    expectWholeBulletin(readFile(root / "C/BULLET5.ANS"),
                        readFile(root / "C/BULLET5.MSG"));
    EXPECT_EQ(readFile(root / "BULLET5.ANS"), "other board's ansi bulletin");
    EXPECT_EQ(readFile(root / "BULLET5.MSG"), "other board's plain bulletin");
    EXPECT_EQ(directoryNames(root / "C"),
              (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG", "TG"}));
    expectNoOtherFiles();
    EXPECT_EQ(readFile(bulletins() + "/BULLET5.ANS"), "old ansi bulletin");
  }
}

// --- Runs killed at random moments -------------------------------------

// Board folders hold no hidden entries: no new content a run left behind.
void expectNoHiddenEntries(const std::string& folder) {
  for (const std::string& name : directoryNames(folder)) {
    EXPECT_NE(name[0], '.') << folder << "/" << name << " was left behind";
  }
}

class InterruptedRuns : public BoardSetup {
 protected:
  void SetUp() override {
    writeBoard(3000);
    for (const char* file :
         {"/STATUS.DAT", "/DATA/USER.LST", "/DATA/NAMES.LST"}) {
      original_[file] = readFile(board() + file);
    }
    // How long a whole purge takes here, to pick moments within one.
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = vacater({"160"});
    runMicroseconds_ = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    expectPurged();
  }

  void restoreBoard() {
    for (const auto& [file, bytes] : original_)
      writeFile(board() + file, bytes);
  }

  std::map<std::string, std::string> original_;
  int64_t runMicroseconds_ = 0;
};

TEST_F(InterruptedRuns, ARunAfterAKilledOneLeavesAWholeBoard) {
  std::mt19937 generator(20261223);
  std::uniform_int_distribution<int64_t> moment(0, runMicroseconds_);
  for (int attempt = 0; attempt < 20; ++attempt) {
    restoreBoard();
    const int64_t delay = moment(generator);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " microseconds");
    vacater({"160"}, {.killAfterMicroseconds = delay});

    const ProgramRun run = vacater({"160"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    expectPurged();
    for (const std::string& folder : {board(), data(), bulletins()}) {
      expectNoHiddenEntries(folder);
    }
    if (HasFailure()) break;
  }
}

TEST_F(InterruptedRuns, AHangUpUnderNohupChangesNothing) {
  restoreBoard();
  const ProgramRun run =
      vacater({"160"}, {.ignoredSignals = {SIGHUP, SIGINT},
                        .killAfterMicroseconds = runMicroseconds_ / 2,
                        .killSignal = SIGHUP});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  expectPurged();
  expectNoOtherFiles();
}

// --- Files that cannot be replaced -------------------------------------

// Sets or clears the immutable attribute; false where the host has none.
bool setImmutable(const std::string& path, bool immutable) {
  const std::string command = std::string("chattr ") +
                              (immutable ? "+i" : "-i") + " '" + path +
                              "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// A file that cannot be replaced is found before anything changes: the
// purge marks nobody, the bulletin replaces neither copy.
TEST_F(BoardSetup, AnImmutableFileStopsTheRunBeforeAnythingChanges) {
  writeBoard(30);
  struct Case {
    std::string file;
    bool purge;
  };
  // (A STATUS.DAT that cannot be written shows the usage screen at once.)
  const Case cases[] = {
      {"/DATA/NAMES.LST", true},
      {"/BULLETIN/BULLET5.MSG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = board() + c.file;
    if (!setImmutable(path, true)) {
      GTEST_SKIP() << "no immutable files here (needs root and chattr)";
    }
    const Snapshot before = snapshot(root.path());
    const ProgramRun run = c.purge ? vacater({"160"}) : gaugebar();
    setImmutable(path, false);
    const std::string name = c.file.substr(c.file.rfind('/') + 1);
    EXPECT_EQ(run.exitStatus, 5);
    const std::vector<std::string> output = lines(run.output);
    ASSERT_GE(output.size(), 2u) << run.output;
    EXPECT_EQ(output[output.size() - 2],
              name + " cannot be replaced (read-only); nothing was changed.");
    EXPECT_EQ(output.back(), "Runtime error 005 at write " + name + ".");
    EXPECT_EQ(run.output.find("User #"), std::string::npos);
    EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";
  }
}

}  // namespace
