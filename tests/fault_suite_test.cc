// The fault suite: both built programs against full disks, read-only files
// and directories, missing and short files, and random bytes in every input
// file. Each case checks the message or run-time stop, the exit status, and
// that no file holds anything it did not hold before, apart from what a run
// may change.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

namespace fs = std::filesystem;
using bbs::testing::lines;
using bbs::testing::ProgramRun;
using bbs::testing::readFile;
using bbs::testing::RunOptions;
using bbs::testing::runProgram;
using bbs::testing::Snapshot;
using bbs::testing::snapshot;
using bbs::testing::writeFile;
using purge::testing::RawUser;

std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Sets the permission bits of `path`: `writable` or read-only, for
// everybody.
void setWritable(const std::string& path, bool writable) {
  const fs::perms readable =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms write =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const fs::perms enter =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const bool directory = fs::is_directory(path);
  fs::permissions(path, readable | (writable ? write : fs::perms::none) |
                            (directory ? enter : fs::perms::none));
}

// A board as under an emulator: host folder C is drive C:, the board is
// C:\TG, its data C:\TG\DATA\ and its bulletins C:\TG\BULLETIN\.
class FaultSuite : public ::testing::Test {
 protected:
  FaultSuite() {
    bbs::testing::makeDirectories(root / "C/TG/DATA");
    bbs::testing::makeDirectories(root / "C/TG/BULLETIN");
    writeFile(
        board() + "/STATUS.DAT",
        bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                 .bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                 .activeUserCount = 9}));
    writeUsers(10);
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameEntry("SysOp", 0));
    writeFile(board() + "/BULLETIN/BULLET5.ANS", "old ansi bulletin");
    writeFile(board() + "/BULLETIN/BULLET5.MSG", "old plain bulletin");
  }

  std::string board() const { return root / "C/TG"; }
  std::string data() const { return root / "C/TG/DATA"; }

  // Users 1 and 2 are long gone; the rest called recently.
  void writeUsers(int count) {
    const bbs::Date today = bbs::Env::Default()->today();
    std::vector<RawUser> users;
    for (int i = 1; i <= count; ++i) {
      users.push_back(
          {"CALLER " + std::to_string(1000 + i),
           i <= 2 ? "01/01/99" : purge::testing::daysAgo(today, 5)});
    }
    writeFile(data() + "/USER.LST", purge::testing::rawUserFile(users));
  }

  ProgramRun vacater(const std::vector<std::string>& arguments,
                     RunOptions options = {}) {
    return runProgram(VACATER_PATH, arguments, board(), options);
  }
  ProgramRun gaugebar(const std::vector<std::string>& arguments,
                      RunOptions options = {}) {
    return runProgram(GAUGEBAR_PATH, arguments, board(), options);
  }

  // Everything is as in `before` except what a purge may change in
  // USER.LST, and, when `rebuilt`, NAMES.LST and the active user count.
  void expectOnlyPurgeChanges(const Snapshot& before, bool killMode,
                              bool rebuilt) {
    const Snapshot after = snapshot(root.path());
    ASSERT_EQ(after.size(), before.size()) << "files appeared or vanished";
    for (const auto& [name, bytes] : before) {
      const std::string& now = after.at(name);
      if (name == "C/TG/DATA/USER.LST") {
        ASSERT_EQ(now.size(), bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
          if (now[i] != bytes[i]) {
            EXPECT_TRUE(i >= 893 && i / 893 * 893 + 893 <= bytes.size() &&
                        purge::testing::purgeMayChange(i % 893, killMode))
                << "USER.LST byte " << i;
          }
        }
      } else if (rebuilt && name == "C/TG/DATA/NAMES.LST") {
        EXPECT_EQ(now.size() % 39, 0u);
      } else if (rebuilt && name == "C/TG/STATUS.DAT") {
        ASSERT_EQ(now.size(), 5666u);
        EXPECT_EQ(now.substr(0, 5415), bytes.substr(0, 5415));
        EXPECT_EQ(now.substr(5417), bytes.substr(5417));
      } else {
        EXPECT_TRUE(now == bytes) << name << " changed";
      }
    }
  }

  bbs::testing::ScratchDirectory root;
};

// --- A full disk at each write ----------------------------------------

// The last lines of `run`'s output are `expected`.
void expectLastLines(const ProgramRun& run,
                     const std::vector<std::string>& expected) {
  const std::vector<std::string> said = lines(run.output);
  ASSERT_GE(said.size(), expected.size()) << run.output;
  EXPECT_EQ(std::vector<std::string>(
                said.end() - static_cast<std::ptrdiff_t>(expected.size()),
                said.end()),
            expected)
      << run.output;
}

class FullDiskFaults : public FaultSuite {
 protected:
  void SetUp() override {
    const std::string reason = bbs::testing::whyNoFileSizeLimit();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
};

// Files changed in place need no room: USER.LST's records and STATUS.DAT's
// count are written where they lie, so a disk too full for a second
// STATUS.DAT (or, below 1000 bytes, for any file as large as a user's
// record) still takes a purge and a kill.
TEST_F(FullDiskFaults, FullDiskBelowTheFilesChangedInPlaceStopsNoPurge) {
  const std::pair<uint64_t, std::vector<std::string>> cases[] = {
      {1000, {"160"}}, {5400, {"160"}}, {5600, {"160", "-K"}}};
  for (const auto& [limit, arguments] : cases) {
    SCOPED_TRACE(arguments.back() + ", files up to " + std::to_string(limit) +
                 " bytes");
    writeUsers(10);
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameEntry("SysOp", 0));
    const Snapshot before = snapshot(root.path());
    const auto run = vacater(arguments, {.fileSizeLimit = limit});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    expectOnlyPurgeChanges(before, arguments.size() > 1, true);
    EXPECT_EQ(readFile(board() + "/STATUS.DAT").substr(5415, 2),
              std::string("\x08\x00", 2));
  }
}

TEST_F(FullDiskFaults, FullDiskWritingNameIndex) {
  // 160 users: the new index (159 entries, 6201 bytes) outgrows the limit,
  // which the users' in-place updates do not meet.
  writeUsers(160);
  const Snapshot before = snapshot(root.path());
  const auto run = vacater({"160"}, {.fileSizeLimit = 6000});
  EXPECT_EQ(run.exitStatus, 101);
  expectLastLines(run, {"NAMES.LST could not be written (the disk is full); "
                        "nothing was changed.",
                        "Runtime error 101 at write NAMES.LST."});
  // The count waits for the index: both keep their old content.
  expectOnlyPurgeChanges(before, false, false);
}

// A stale index, rebuilt with nobody to remove, on a disk too full for the
// new one: the stop says that nothing was changed.
TEST_F(FullDiskFaults, FullDiskRebuildingAStaleIndex) {
  writeUsers(160);
  const Snapshot before = snapshot(root.path());
  const auto run = vacater({"30000"}, {.fileSizeLimit = 6000});
  EXPECT_EQ(run.exitStatus, 101);
  expectLastLines(run, {"NAMES.LST could not be written (the disk is full); "
                        "nothing was changed.",
                        "Runtime error 101 at write NAMES.LST."});
  EXPECT_TRUE(snapshot(root.path()) == before);
}

TEST_F(FullDiskFaults, FullDiskWritingTheBulletin) {
  // The ANSI copy is written first and is always the larger one, so a size
  // limit can only stop it; the plain copy's own failure is covered by the
  // library tests with a faked disk.
  const Snapshot before = snapshot(root.path());
  const auto run = gaugebar({"5"}, {.fileSizeLimit = 400});
  EXPECT_EQ(run.exitStatus, 101);
  EXPECT_EQ(run.output, "Runtime error 101 at write BULLET5.ANS.\n");
  EXPECT_TRUE(snapshot(root.path()) == before);
}

// --- Read-only files and directories ------------------------------------

class ReadOnlyFaults : public FaultSuite {
 protected:
  void SetUp() override {
    const std::optional<unsigned> user = bbs::testing::unprivilegedUser();
    if (!user) {
      GTEST_SKIP() << "no user to run the programs as whom permissions bind "
                      "(root without 'nobody', or a host without users)";
    }
    asUser.userId = *user;
    // The unprivileged user may enter every directory and read every file,
    // and write what each case allows.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      setWritable(entry.path().string(), true);
    }
    setWritable(root.path(), false);
  }

  void readOnly(const std::string& path) { setWritable(path, false); }

  RunOptions asUser;
};

TEST_F(ReadOnlyFaults, ReadOnlyStatusShowsUsage) {
  readOnly(board() + "/STATUS.DAT");
  const Snapshot before = snapshot(root.path());
  const auto run = vacater({"160"}, asUser);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find("Vacater must be run from the same directory"),
            std::string::npos);
  EXPECT_TRUE(snapshot(root.path()) == before);
  // GAUGEBAR opens STATUS.DAT for reading and writing too, as the board did.
  const auto bulletin = gaugebar({"5"}, asUser);
  EXPECT_EQ(bulletin.exitStatus, 5);
  EXPECT_EQ(bulletin.output, "Runtime error 005 at open STATUS.DAT.\n");
  EXPECT_TRUE(snapshot(root.path()) == before);
}

TEST_F(ReadOnlyFaults, ReadOnlyUserFileEndsWithStatusOne) {
  readOnly(data() + "/USER.LST");
  const Snapshot before = snapshot(root.path());
  const auto run = vacater({"160"}, asUser);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find(" Could not find/open Telegard 2.5 USER.LST - ???"),
            std::string::npos);
  EXPECT_TRUE(snapshot(root.path()) == before);
}

// A writable file in a read-only folder is rewritten where it is; a
// read-only file, or a file that would have to be created in a read-only
// folder, stops the run with 5.
TEST_F(ReadOnlyFaults, IndexInReadOnlyPlaces) {
  struct Case {
    const char* readOnly;  // below the data directory, "" for itself
    bool indexMissing;
    const char* why;  // nothing when the run goes through
  };
  const Case cases[] = {
      {"/NAMES.LST", false, "read-only"},
      {"", false, nullptr},
      {"", true, "its folder is read-only"},
  };
  for (const Case& c : cases) {
    const std::string path = data() + c.readOnly;
    writeUsers(10);
    writeFile(data() + "/NAMES.LST", purge::testing::rawNameEntry("SysOp", 0));
    if (c.indexMissing) fs::remove(data() + "/NAMES.LST");
    setWritable(data() + "/USER.LST", true);
    readOnly(path);
    const Snapshot before = snapshot(root.path());
    const auto run = vacater({"160"}, asUser);
    const std::vector<std::string> output = lines(run.output);
    if (c.why == nullptr) {
      EXPECT_EQ(run.exitStatus, 0) << path;
      EXPECT_EQ(output.back(), "    Total of 2 Users deleted...");
      expectOnlyPurgeChanges(before, false, true);
      EXPECT_EQ(readFile(data() + "/NAMES.LST").size(), 9u * 39);
    } else {
      // Found before the first user is marked: nothing changes at all.
      EXPECT_EQ(run.exitStatus, 5) << path;
      ASSERT_GE(output.size(), 2u);
      EXPECT_EQ(output[output.size() - 2],
                std::string("NAMES.LST cannot be replaced (") + c.why +
                    "); nothing was changed.");
      EXPECT_EQ(output.back(), "Runtime error 005 at write NAMES.LST.") << path;
      EXPECT_EQ(run.output.find("User #"), std::string::npos);
      EXPECT_TRUE(snapshot(root.path()) == before) << path;
    }
    setWritable(path, true);
  }
}

// A disk too full for the index where it must be rewritten in place (its
// folder takes no new file): found before USER.LST changes, so nothing
// does, and nothing is left beside.
TEST_F(ReadOnlyFaults, FullDiskRewritingTheIndexInPlaceChangesNothing) {
  RunOptions options = asUser;
  options.fileSizeLimit = 6000;
  if (const std::string why = bbs::testing::whyCannotRun(VACATER_PATH, options);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  // 200 users, of whom 1 and 2 are long gone: their records lie within the
  // limit, the index (198 entries after SysOp's, 7761 bytes) does not.
  writeUsers(200);
  setWritable(data() + "/USER.LST", true);
  readOnly(data());
  readOnly(board());
  const Snapshot before = snapshot(root.path());
  const auto run = vacater({"160"}, options);
  setWritable(board(), true);
  setWritable(data(), true);
  EXPECT_EQ(run.exitStatus, 101);
  EXPECT_EQ(lines(run.output).back(), "Runtime error 101 at write NAMES.LST.");
  EXPECT_TRUE(snapshot(root.path()) == before) << "a board file changed";
}

TEST_F(ReadOnlyFaults, BulletinsInReadOnlyPlaces) {
  struct Case {
    const char* readOnly;  // below the bulletin directory, "" for itself
    bool ansiMissing;
    const char* output;
  };
  const Case cases[] = {
      {"", false, ""},
      {"/BULLET5.MSG", false,
       "BULLET5.MSG cannot be replaced (read-only); nothing was changed.\n"
       "Runtime error 005 at write BULLET5.MSG.\n"},
      {"", true,
       "BULLET5.ANS cannot be replaced (its folder is read-only); nothing was "
       "changed.\n"
       "Runtime error 005 at write BULLET5.ANS.\n"}};
  const std::string bulletins = board() + "/BULLETIN";
  for (const Case& c : cases) {
    const std::string path = bulletins + c.readOnly;
    writeFile(bulletins + "/BULLET5.ANS", "old ansi bulletin");
    writeFile(bulletins + "/BULLET5.MSG", "old plain bulletin");
    if (c.ansiMissing) fs::remove(bulletins + "/BULLET5.ANS");
    readOnly(path);
    const Snapshot before = snapshot(root.path());
    const auto run = gaugebar({"5"}, asUser);
    EXPECT_EQ(run.output, c.output) << path;
    if (*c.output == '\0') {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(bbs::testing::directoryNames(bulletins),
                (std::vector<std::string>{"BULLET5.ANS", "BULLET5.MSG"}));
      EXPECT_NE(readFile(bulletins + "/BULLET5.ANS"), "old ansi bulletin");
      EXPECT_NE(readFile(bulletins + "/BULLET5.MSG"), "old plain bulletin");
    } else {
      EXPECT_EQ(run.exitStatus, 5);
      EXPECT_TRUE(snapshot(root.path()) == before);
    }
    setWritable(path, true);
  }
}

// --- Missing files, short files and random bytes -------------------------

TEST_F(FaultSuite, MissingFiles) {
  fs::remove(data() + "/NAMES.LST");  // a missing index is simply made
  ASSERT_EQ(vacater({"160"}).exitStatus, 0);
  EXPECT_EQ(readFile(data() + "/NAMES.LST").size(), 9u * 39);

  fs::remove(data() + "/USER.LST");
  Snapshot before = snapshot(root.path());
  EXPECT_EQ(vacater({"160"}).exitStatus, 1);
  EXPECT_TRUE(snapshot(root.path()) == before);
  fs::remove_all(data());
  before = snapshot(root.path());
  EXPECT_EQ(vacater({"160"}).exitStatus, 1);
  EXPECT_TRUE(snapshot(root.path()) == before);

  fs::remove_all(board() + "/BULLETIN");
  before = snapshot(root.path());
  const auto bulletin = gaugebar({"5"});
  EXPECT_EQ(bulletin.exitStatus, 3);
  EXPECT_EQ(bulletin.output, "Runtime error 003 at create BULLET5.ANS.\n");
  EXPECT_TRUE(snapshot(root.path()) == before);

  fs::remove(board() + "/STATUS.DAT");
  EXPECT_EQ(vacater({"160"}).exitStatus, 2);
  EXPECT_EQ(gaugebar({"5"}).output, "STATUS.DAT not found. Program HALTED!!\n");
  EXPECT_TRUE(snapshot(root.path()) == Snapshot{});
}

TEST_F(FaultSuite, ShortFiles) {
  // A USER.LST shorter than one record holds no users, as the index and
  // the count say.
  writeFile(data() + "/USER.LST", std::string(500, 'u'));
  std::string status = readFile(board() + "/STATUS.DAT");
  status[5415] = status[5416] = 0;
  writeFile(board() + "/STATUS.DAT", status);
  Snapshot before = snapshot(root.path());
  auto run = vacater({"0", "-K"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(lines(run.output).back(),
            "    No users found to delete. All users active.");
  EXPECT_TRUE(snapshot(root.path()) == before);

  writeFile(board() + "/STATUS.DAT", std::string(5665, 's'));
  before = snapshot(root.path());
  EXPECT_EQ(vacater({"160"}).output, "Runtime error 100 at read STATUS.DAT.\n");
  EXPECT_EQ(gaugebar({"5"}).output, "Runtime error 100 at read STATUS.DAT.\n");
  EXPECT_EQ(gaugebar({"5"}).exitStatus, 100);
  EXPECT_TRUE(snapshot(root.path()) == before);
}

// `files` without any bulletin copy, wherever it lies and whatever the
// directory text in front of its name (the fixture has no other .ANS or
// .MSG file).
Snapshot withoutBulletins(Snapshot files) {
  std::erase_if(files, [](const auto& file) {
    const std::string& name = file.first;
    // DOS cuts the name to 8.3 when the directory text has no separator
    // at its end: XYZBULLET5.ANS is XYZBULLE.ANS.
    return name.ends_with(".ANS") || name.ends_with(".MSG");
  });
  return files;
}

TEST_F(FaultSuite, RandomBytesInEveryInputFile) {
  const std::string status = readFile(board() + "/STATUS.DAT");
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    writeFile(board() + "/STATUS.DAT", status);
    const bool killMode = seed % 2 == 0;
    // Random users and index, under an intact STATUS.DAT.
    writeFile(data() + "/USER.LST", randomBytes(893 * 12 + seed * 37, seed));
    writeFile(data() + "/NAMES.LST", randomBytes(39 * 5 + seed, seed + 100));
    Snapshot before = snapshot(root.path());
    auto run = vacater(killMode ? std::vector<std::string>{"160", "-K"}
                                : std::vector<std::string>{"160"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const bool rebuilt =
        run.output.find("New NAMES.LST Compiled") != std::string::npos;
    expectOnlyPurgeChanges(before, killMode, rebuilt);

    // Random bytes in STATUS.DAT: its data directory names nothing that
    // exists; its bulletin directory may, after markers are stripped, be
    // empty (the board directory) or name nothing.
    writeFile(board() + "/STATUS.DAT", randomBytes(5666, seed + 200));
    before = snapshot(root.path());
    run = vacater({"160"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_TRUE(snapshot(root.path()) == before);
    const auto bulletin = gaugebar({"5"});
    if (bulletin.exitStatus == 0) {
      EXPECT_EQ(bulletin.output, "");
    } else {
      // A directory that does not exist stops the create; a name the host
      // will not hold (Windows refuses some characters) stops the write.
      EXPECT_EQ(bulletin.exitStatus, 3) << bulletin.output;
      EXPECT_TRUE(
          bulletin.output == "Runtime error 003 at create BULLET5.ANS.\n" ||
          bulletin.output == "Runtime error 003 at write BULLET5.ANS.\n")
          << bulletin.output;
    }
    EXPECT_TRUE(withoutBulletins(snapshot(root.path())) ==
                withoutBulletins(before));
  }
}

}  // namespace
