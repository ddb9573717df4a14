// Windows: a board file another program holds open, as an ordinary fopen
// does, stops both programs before they change anything at all; VACATER
// names the program, as the Restart Manager lists it.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <restartmanager.h>

#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/host/utf16_windows.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::lines;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Whether the Restart Manager lists any user of the file at `path` (this
// process holding it): Wine's answers an empty list for every file.
bool restartManagerListsUsers(const std::string& path) {
  DWORD session = 0;
  // CCH_RM_SESSION_KEY leaves out the terminating null, hence one more element.
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  // A session that cannot start counts as no user listed, so callers take the path for hosts
  // without a working list.
  if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return false;
  const std::wstring name = bbs::toUtf16(path);
  // This holds a bare pointer into `name`, which must stay alive and unchanged until the
  // registration below is done.
  LPCWSTR names[] = {name.c_str()};
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  // With room for 0 entries, RmGetList cannot succeed when there are users: it fails and puts
  // their number in `needed`. Success therefore means an empty list, and `needed > 0` rules out
  // failures of another kind. Whatever the outcome, the session is ended before returning.
  const bool listed = ::RmRegisterResources(session, 1, names, 0, nullptr, 0,
                                            nullptr) == ERROR_SUCCESS &&
                      ::RmGetList(session, &needed, &count, nullptr,
                                  &reasons) != ERROR_SUCCESS &&
                      needed > 0;
  ::RmEndSession(session);
  return listed;
}

TEST(FilesInUseTest, AFileHeldOpenStopsTheRunBeforeAnythingChanges) {
  struct Case {
    // The file name expected in the messages is cut at the first slash.
    const char* held;  // below the board
    const char* program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"DATA/NAMES.LST", VACATER_PATH, {"160"}},
      {"BULLETIN/BULLET5.MSG", GAUGEBAR_PATH, {"5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    bbs::testing::ScratchDirectory board;
    bbs::testing::makeDirectories(board / "DATA");
    bbs::testing::makeDirectories(board / "BULLETIN");
    writeFile(board / "STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = "DATA\\",
                                       .bulletinDirectory = "BULLETIN\\",
                                       .activeUserCount = 2}));
    // Both users last called in the 1990s, far beyond the 160 days given to VACATER, so a purge
    // that went ahead would show in USER.LST.
    writeFile(board / "DATA/USER.LST",
              purge::testing::rawUserFile(
                  {{"GONE", "01/01/99"}, {"GONE TOO", "01/01/98"}}));
    writeFile(board / "DATA/NAMES.LST", "old index");
    // Not held itself: if GAUGEBAR replaced it before finding BULLET5.MSG in use, the snapshots
    // would differ.
    writeFile(board / "BULLETIN/BULLET5.ANS", "old ansi");
    writeFile(board / "BULLETIN/BULLET5.MSG", "old plain");
    const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());

    // Without FILE_SHARE_DELETE, others may still read and write the file, but cannot delete it or
    // rename another over it while this handle is open.
    const HANDLE held =
        ::CreateFileW(bbs::toUtf16(board / c.held).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Asked while the handle is open, since the list shows current users only. GAUGEBAR is left
    // out: its case expects the failed replacement on every host.
    const bool holderSeen = c.program == std::string(VACATER_PATH) &&
                            restartManagerListsUsers(board / c.held);
    // The handle is closed right after the run, before any assertion can return early and leave
    // the file held while the scratch folder is removed.
    const auto run = runProgram(c.program, c.arguments, board.path());
    ::CloseHandle(held);

    // "DATA/NAMES.LST" has its slash at 4, so the name starts at 5: "NAMES.LST".
    const std::string name =
        std::string(c.held).substr(std::string(c.held).find('/') + 1);
    const std::vector<std::string> output = lines(run.output);
    // Guards the size() - 2 index below, which would wrap around with fewer than two lines.
    ASSERT_GE(output.size(), 2u) << run.output;
    EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before);
    if (holderSeen) {
      // VACATER looks for the board's users before anything else.
      EXPECT_EQ(run.exitStatus, bbs::kBoardBusy) << run.output;
      EXPECT_EQ(output.back(),
                "The board is in use: files_in_use_tests.exe (process " +
                    std::to_string(::GetCurrentProcessId()) + ") holds " +
                    name + "; nothing was changed.");
      continue;
    }
    // Without a listed holder, the refusal comes from the replacement itself, and the exit status
    // matches the runtime error number 005 in the last line.
    EXPECT_EQ(run.exitStatus, 5) << run.output;
    EXPECT_EQ(output[output.size() - 2],
              name +
                  " cannot be replaced (in use by another program); nothing "
                  "was changed.");
    EXPECT_EQ(output.back(), "Runtime error 005 at write " + name + ".");
  }
}

// Each of the board's files held, as the emulator holds them while a caller
// is online: VACATER names the holder and changes nothing, a preview too.
TEST(FilesInUseTest, VacaterNamesTheProgramHoldingABoardFile) {
  for (const char* held : {"DATA/USER.LST", "STATUS.DAT"}) {
    for (const char* mode : {"-K", "-P"}) {
      SCOPED_TRACE(std::string(held) + " " + mode);
      bbs::testing::ScratchDirectory board;
      bbs::testing::makeDirectories(board / "DATA");
      writeFile(board / "STATUS.DAT",
                bbs::testing::rawStatus(
                    {.dataDirectory = "DATA\\", .activeUserCount = 1}));
      writeFile(board / "DATA/USER.LST",
                purge::testing::rawUserFile({{"GONE", "01/01/99"}}));
      const bbs::testing::Snapshot before =
          bbs::testing::snapshot(board.path());
      // Shared as DOSBox shares the files it opens.
      const HANDLE file = ::CreateFileW(
          bbs::toUtf16(board / held).c_str(), GENERIC_READ | GENERIC_WRITE,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      // The skip returns from the whole test, not just this pass, so the handle is closed first.
      if (!restartManagerListsUsers(board / held)) {
        ::CloseHandle(file);
        GTEST_SKIP() << "this host's Restart Manager lists no user of a file "
                        "held open (Wine's RmGetList is a stub)";
      }
      const auto run = runProgram(VACATER_PATH, {"160", mode}, board.path());
      ::CloseHandle(file);
      EXPECT_EQ(run.exitStatus, bbs::kBoardBusy) << run.output;
      // "STATUS.DAT" has no slash: find gives npos, adding 1 wraps to 0, and substr keeps the
      // whole name.
      EXPECT_EQ(lines(run.output).back(),
                "The board is in use: files_in_use_tests.exe (process " +
                    std::to_string(::GetCurrentProcessId()) + ") holds " +
                    std::string(held).substr(std::string(held).find('/') + 1) +
                    "; nothing was changed.");
      EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before);
    }
  }
}

}  // namespace
