// Both built programs on boards where a run stops: the line that says why
// goes to standard output with the report and also to standard error, which
// cron mails even when the report goes to a log; on a terminal, where both
// meet, it shows once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/board/testing/board_bytes.h"
#include "common/host/env.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

namespace fs = std::filesystem;

using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Standard error without the notes on processes of other accounts that
// could not be looked at: on a board every account may write, whether one
// of them has a process running meanwhile is the host's.
std::string withoutNotesOnOtherAccounts(const std::string& error) {
  std::string kept;
  for (size_t start = 0; start < error.size();) {
    const size_t end = std::min(error.find('\n', start), error.size() - 1) + 1;
    const std::string line = error.substr(start, end - start);
    if (!line.starts_with("Processes of ")) kept += line;
    start = end;
  }
  return kept;
}

size_t occurrences(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos;
       at = text.find(line, at + line.size())) {
    ++count;
  }
  return count;
}

// A board as under an emulator: the host folder C stands for drive C:, the
// board is C:\TG with its data in C:\TG\DATA\ and bulletins in
// C:\TG\BULLETIN\; one of its two callers is long gone.
struct TestBoard {
  TestBoard() {
    bbs::testing::makeDirectories(root / "C/TG/DATA");
    bbs::testing::makeDirectories(root / "C/TG/BULLETIN");
    writeFile(
        board() + "/STATUS.DAT",
        bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                 .bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                 .activeUserCount = 2}));
    writeFile(root / "C/TG/DATA/USER.LST",
              purge::testing::rawUserFile(
                  {{"GONE SINCE 1999", "12/28/99"},
                   {"RECENT CALLER", purge::testing::daysAgo(
                                         bbs::Env::Default()->today(), 3)}}));
    writeFile(root / "C/TG/DATA/NAMES.LST",
              purge::testing::rawNameEntry("SysOp", 0));
  }

  std::string board() const { return root / "C/TG"; }

  bbs::testing::ScratchDirectory root;
};

TEST(FailureLinesTest,
     WhyARunStoppedReachesStandardErrorAndShowsOnceOnATerminal) {
  struct Case {
    const char* shape;
    std::string program;
    std::vector<std::string> arguments;
    std::function<void(TestBoard&)> setUp;
    std::string directory;  // below the board, "" for the board itself
    int exitStatus;
    std::vector<std::string> failureLines;
  };
  const auto nothing = [](TestBoard&) {};
  const Case cases[] = {
      {"a purge", VACATER_PATH, {"160"}, nothing, "", 0, {}},
      {"a bulletin", GAUGEBAR_PATH, {"5"}, nothing, "", 0, {}},
      {"no USER.LST",
       VACATER_PATH,
       {"160", "-K"},
       [](TestBoard& t) { fs::remove(t.root / "C/TG/DATA/USER.LST"); },
       "",
       1,
       {" Could not find/open Telegard 2.5 USER.LST - ???"}},
      {"a short STATUS.DAT",
       VACATER_PATH,
       {"160"},
       [](TestBoard& t) {
         writeFile(t.board() + "/STATUS.DAT", std::string(100, 'x'));
       },
       "",
       100,
       {"Runtime error 100 at read STATUS.DAT."}},
      {"no bulletin number",
       GAUGEBAR_PATH,
       {},
       nothing,
       "",
       2,
       {"Incorrect Command Line. Program HALTED!!"}},
      {"no STATUS.DAT",
       GAUGEBAR_PATH,
       {"5"},
       nothing,
       "/DATA",
       1,
       {"STATUS.DAT not found. Program HALTED!!"}},
      {"no bulletin directory",
       GAUGEBAR_PATH,
       {"5"},
       [](TestBoard& t) { fs::remove(t.root / "C/TG/BULLETIN"); },
       "",
       3,
       {"Runtime error 003 at create BULLET5.ANS."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // Each run on a board of its own, made as the case needs it.
    auto runOnFreshBoard = [&c](const bbs::testing::RunOptions& options) {
      TestBoard board;
      c.setUp(board);
      return runProgram(c.program, c.arguments, board.board() + c.directory,
                        options);
    };
    std::string expectedError;
    for (const std::string& line : c.failureLines) expectedError += line + "\n";

    // As from cron: the report to a log, standard error apart.
    const auto logged = runOnFreshBoard({.captureError = true});
    EXPECT_EQ(logged.exitStatus, c.exitStatus) << logged.output;
    EXPECT_EQ(logged.errorOutput, expectedError);
    // The report itself stays whole on standard output.
    for (const std::string& line : c.failureLines) {
      EXPECT_EQ(occurrences(logged.output, line + "\n"), 1u) << logged.output;
    }

    // As `>>log 2>&1`: in the one log once, as in the report.
    const auto together = runOnFreshBoard({.errorToOutput = true});
    EXPECT_EQ(together.exitStatus, c.exitStatus) << together.output;
    EXPECT_EQ(together.output, logged.output);

    const bbs::testing::RunOptions onTerminal{.terminal = true};
    if (!bbs::testing::whyCannotRun(c.program, onTerminal).empty()) continue;
    const auto shown = runOnFreshBoard(onTerminal);
    EXPECT_EQ(shown.exitStatus, c.exitStatus) << shown.output;
    for (const std::string& line : c.failureLines) {
      EXPECT_EQ(occurrences(shown.output, line), 1u) << shown.output;
    }
  }
}

// A file that cannot be replaced is named on standard error before the
// run-time stop it leads to, and nothing changes.
TEST(FailureLinesTest, AFileThatCannotBeReplacedIsNamedOnStandardError) {
  TestBoard board;
  const bbs::testing::ScratchDirectory& root = board.root;
  const std::optional<unsigned> user = bbs::testing::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no user whom file permissions bind";
  const bbs::testing::RunOptions options{.userId = *user, .captureError = true};
  if (const std::string why = bbs::testing::whyCannotRun(VACATER_PATH, options);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  for (const auto& entry : fs::recursive_directory_iterator(root / "C")) {
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(root / "C/TG/DATA/NAMES.LST", fs::perms::all,
                  fs::perm_options::remove);
  fs::permissions(root / "C/TG/DATA/NAMES.LST", fs::perms::owner_read,
                  fs::perm_options::add);
  const bbs::testing::Snapshot before = bbs::testing::snapshot(root.path());
  const auto run =
      runProgram(VACATER_PATH, {"160", "-K"}, board.board(), options);
  EXPECT_EQ(run.exitStatus, 5) << run.output;
  EXPECT_EQ(withoutNotesOnOtherAccounts(run.errorOutput),
            "NAMES.LST cannot be replaced (read-only); nothing was changed.\n"
            "Runtime error 005 at write NAMES.LST.\n");
  EXPECT_TRUE(bbs::testing::snapshot(root.path()) == before);
}

// A configuration file named by the board's side with bytes that would
// drive the terminal (an OSC sequence such as the one that fills the paste
// buffer, a bell, a clear screen, the one-byte CSI): named in both
// programs' stop lines, on a terminal, in a log and on standard error, as
// text and never as the bytes themselves. (No ";" or ":" in it: those
// separate the files DOSBOX_CONF names.)
TEST(FailureLinesTest, NoControlByteOfAFileNameReachesTheTerminalOrTheLogs) {
  TestBoard board;
  // The CSI as UTF-8's U+009B, which a Windows environment keeps too.
  const std::string name = board.root /
                           "dosbox-\x1b]2 owned\x07\x1b[2J\xc2\x9b"
                           "1m.conf";
  const std::string shown =
      board.root / "dosbox-\\x1B]2 owned\\x07\\x1B[2J\\xC2\\x9B1m.conf";
  const bbs::testing::ScopedVariable configuration("DOSBOX_CONF", name);
  for (const auto& [program, argument] :
       {std::pair{VACATER_PATH, "160"}, std::pair{GAUGEBAR_PATH, "5"}}) {
    SCOPED_TRACE(program);
    const auto logged =
        runProgram(program, {argument}, board.board(), {.captureError = true});
    EXPECT_EQ(logged.exitStatus, 3) << logged.output;
    const std::string line = "DOSBOX_CONF names " + shown +
                             ", which cannot be read; nothing was changed.\n";
    EXPECT_EQ(occurrences(logged.errorOutput, line), 1u)
        << logged.errorOutput << "\nwanted " << line;
    EXPECT_EQ(occurrences(logged.output, line), 1u) << logged.output;
    const bbs::testing::RunOptions onTerminal{.terminal = true};
    if (!bbs::testing::whyCannotRun(program, onTerminal).empty()) continue;
    const auto onScreen =
        runProgram(program, {argument}, board.board(), onTerminal);
    EXPECT_EQ(onScreen.output.find("\x1b]"), std::string::npos);
    EXPECT_EQ(onScreen.output.find('\x07'), std::string::npos);
    // VACATER's banner clears the screen itself; the name's own does not.
    EXPECT_EQ(onScreen.output.find("\x1b[2J\xc2\x9b"), std::string::npos);
    EXPECT_EQ(onScreen.output.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(onScreen.output.find(shown), std::string::npos)
        << onScreen.output;
  }
}

// VACATER's usage screen shown because STATUS.DAT cannot be used, not for
// the command line, is followed by the line that says why, and that line
// reaches standard error: a nightly run that found no board is never
// quiet in cron's mail.
TEST(FailureLinesTest, AStatusFileThatCannotBeUsedIsNamedOnStandardError) {
  struct Case {
    const char* shape;
    std::vector<std::string> arguments;
    std::function<void(TestBoard&)> setUp;
    std::string directory;  // below the board, "" for the board itself
    bool unprivileged;      // run as an account file permissions bind
    std::function<std::string(const TestBoard&)> failureLine;
  };
  const Case cases[] = {
      {"no STATUS.DAT",
       {"160", "-K"},
       [](TestBoard&) {},
       "/DATA",
       false,
       [](const TestBoard& t) {
         // The directory in the host's own form, as the program names it.
         return "STATUS.DAT not found in " +
                fs::path(t.board() + "/DATA").make_preferred().string() +
                "; nothing was changed.";
       }},
      {"STATUS.DAT of mode 000",
       {"160", "-P"},
       [](TestBoard& t) {
         fs::permissions(t.board() + "/STATUS.DAT", fs::perms::none);
       },
       "",
       true,
       [](const TestBoard&) {
         return std::string(
             "STATUS.DAT cannot be opened for reading (access denied); "
             "nothing was changed.");
       }},
      {"a read-only STATUS.DAT",
       {"160"},
       [](TestBoard& t) {
         fs::permissions(t.board() + "/STATUS.DAT", fs::perms::owner_read |
                                                        fs::perms::group_read |
                                                        fs::perms::others_read);
       },
       "",
       true,
       [](const TestBoard&) {
         return std::string(
             "STATUS.DAT cannot be opened for reading and writing (access "
             "denied); nothing was changed.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TestBoard board;
    bbs::testing::RunOptions options{.captureError = true};
    if (c.unprivileged) {
      const std::optional<unsigned> user = bbs::testing::unprivilegedUser();
      if (!user) continue;
      options.userId = *user;
      if (!bbs::testing::whyCannotRun(VACATER_PATH, options).empty()) continue;
      for (const auto& entry :
           fs::recursive_directory_iterator(board.root / "C")) {
        if (entry.path().filename() == "STATUS.DAT") continue;
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      }
    }
    c.setUp(board);
    const bbs::testing::Snapshot before =
        bbs::testing::snapshot(board.root.path());
    const auto run = runProgram(VACATER_PATH, c.arguments,
                                board.board() + c.directory, options);
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    const std::string line = c.failureLine(board);
    EXPECT_EQ(run.errorOutput, line + "\n");
    // The screen is the usage screen, the line after it.
    EXPECT_NE(run.output.find("                             VACATER 160\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(run.output.ends_with("\n" + line + "\n")) << run.output;
    EXPECT_TRUE(bbs::testing::snapshot(board.root.path()) == before);
  }
}

}  // namespace
