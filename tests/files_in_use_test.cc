// Windows: a board file another program holds open, as an ordinary fopen
// does, stops both programs before they change anything at all.
#include <gtest/gtest.h>
#include <windows.h>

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

// Each case builds a fresh board, holds one of its files open from the test's own process, runs a
// program there and compares the whole board with a snapshot taken beforehand.
TEST(FilesInUseTest, AFileHeldOpenStopsTheRunBeforeAnythingChanges) {
  struct Case {
    const char* held;  // below the board
    const char* program;
    std::vector<std::string> arguments;
  };
  // The held bulletin is the plain copy, which is written after the ANSI one, so a check made only
  // at each write would already have replaced BULLET5.ANS.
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
    // Both callers are long gone, so a purge that got past the held index would mark them and
    // change USER.LST.
    writeFile(board / "DATA/USER.LST",
              bbs::testing::rawUserFile(
                  {{"GONE", "01/01/99"}, {"GONE TOO", "01/01/98"}}));
    writeFile(board / "DATA/NAMES.LST", "old index");
    writeFile(board / "BULLETIN/BULLET5.ANS", "old ansi");
    writeFile(board / "BULLETIN/BULLET5.MSG", "old plain");
    const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());

    // FILE_SHARE_DELETE is left out: others may still read and write the file, but cannot delete
    // it or rename another over it while this handle is open.
    const HANDLE held =
        ::CreateFileW(bbs::toUtf16(board / c.held).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto run = runProgram(c.program, c.arguments, board.path());
    ::CloseHandle(held);

    // The messages give the name without its folder: DATA/NAMES.LST becomes NAMES.LST.
    const std::string name =
        std::string(c.held).substr(std::string(c.held).find('/') + 1);
    EXPECT_EQ(run.exitStatus, 5) << run.output;
    const std::vector<std::string> output = lines(run.output);
    // With fewer than two lines, the unsigned size() - 2 below would wrap around.
    ASSERT_GE(output.size(), 2u) << run.output;
    EXPECT_EQ(output[output.size() - 2],
              name +
                  " cannot be replaced (in use by another program); nothing "
                  "was changed.");
    EXPECT_EQ(output.back(), "Runtime error 005 at write " + name + ".");
    EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before);
  }
}

}  // namespace
