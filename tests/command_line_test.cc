// The programs' command lines end to end: look-alikes of digits and letters
// are refused as the bad arguments they are, never read as the ASCII
// characters they resemble; a preview request in any spelling changes
// nothing, whatever else stands there; a request for help anywhere shows
// the usage and changes nothing; both programs tell their version, asked
// anywhere; NO_COLOR and TERM=dumb make the terminal's report the log's.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/board/version.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace {

using bbs::testing::runProgram;
using bbs::testing::writeFile;

TEST(CommandLineTest, LookAlikesOfDigitsAndLettersAreRefused) {
  bbs::testing::ScratchDirectory board;
  bbs::testing::makeDirectories(board / "DATA");
  writeFile(board / "STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "DATA\\"}));
  writeFile(board / "DATA/USER.LST",
            purge::testing::rawUserFile({{"GONE", "01/01/99"}}));
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());
  // Full-width 5, l with stroke, full-width 160.
  for (const char* number : {"\xef\xbc\x95", "\xc5\x82"}) {
    const auto run = runProgram(GAUGEBAR_PATH, {number}, board.path());
    EXPECT_EQ(run.exitStatus, 2) << number;
    EXPECT_EQ(run.output, "Incorrect Command Line. Program HALTED!!\n");
  }
  const auto run = runProgram(
      VACATER_PATH, {"\xef\xbc\x91\xef\xbc\x96\xef\xbc\x90"}, board.path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find("VACATER 160"), std::string::npos);
  EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before);
}

// Every spelling of a preview a sysop may type or paste, next to -K or
// not, leaves every byte of every board file as it was.
TEST(CommandLineTest, APreviewInAnySpellingChangesNoByte) {
  bbs::testing::ScratchDirectory board;
  bbs::testing::makeDirectories(board / "DATA");
  writeFile(board / "STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "DATA\\"}));
  writeFile(board / "DATA/USER.LST",
            purge::testing::rawUserFile(
                {{"GONE", "01/01/99"}, {"LONG GONE", "06/15/19"}}));
  writeFile(board / "DATA/NAMES.LST",
            purge::testing::rawNameEntry("SysOp", 0) +
                purge::testing::rawNameEntry("GONE", 1));
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board.path());
  // As word processors and web pages turn "-" and "--" into.
  const std::string enDash = "\xe2\x80\x93";
  const std::string emDash = "\xe2\x80\x94";
  const std::string minus = "\xe2\x88\x92";
  const std::string fullWidthHyphen = "\xef\xbc\x8d";
  const std::vector<std::vector<std::string>> commandLines = {
      {"160", "-K", "-P"},
      {"160", "-P", "-K"},
      {"160", "-k", "x", "--dry-run"},
      {"160", "/P"},
      {"160", "/kp"},
      {"160", "--preview"},
      {"160", "-n"},
      {"160", "-dry-run"},
      {"160", "--DRY-RUN"},
      {"160", "-KP"},
      {"160", "-PK"},
      {"160", enDash + "dry-run"},
      {"160", "-K", emDash + "P"},
      {"160", fullWidthHyphen + "p"},
      {"160", minus + minus + "preview"},
      {"160", "-K", "-P\r"},  // a crontab saved with CR LF line ends
  };
  for (const auto& arguments : commandLines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const auto run = runProgram(VACATER_PATH, arguments, board.path());
    EXPECT_EQ(run.exitStatus, 0) << shown << run.output;
    EXPECT_NE(run.output.find(
                  " Preview only: nothing is changed, no file is written."),
              std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("    Total of 2 Users would be deleted..."),
              std::string::npos)
        << shown;
    EXPECT_TRUE(bbs::testing::snapshot(board.path()) == before) << shown;
  }
  // The same board is purged for real by -K alone.
  const auto run = runProgram(VACATER_PATH, {"160", "-K"}, board.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("    Total of 2 Users deleted..."),
            std::string::npos);
  EXPECT_FALSE(bbs::testing::snapshot(board.path()) == before);
}

// --version answers on one line, banner-less, anywhere: no board is needed.
TEST(CommandLineTest, BothProgramsTellTheirVersion) {
  bbs::testing::ScratchDirectory empty;
  for (const char* program : {VACATER_PATH, GAUGEBAR_PATH}) {
    const auto run = runProgram(program, {"--version"}, empty.path());
    const auto late = runProgram(program, {"160", "-K", "--version"},
                                 empty.path(), {.captureError = true});
    EXPECT_EQ(late.exitStatus, 0) << program;
    EXPECT_EQ(late.output, run.output) << program;
    EXPECT_EQ(late.errorOutput, "") << program;
    EXPECT_EQ(run.exitStatus, 0) << program;
    // Named by the file, never by folders above it: a source tree named
    // telegard-vacater-gaugebar holds both programs.
    const std::string name =
        std::filesystem::path(program).stem().string() == "vacater"
            ? "vacater"
            : "gaugebar";
    EXPECT_TRUE(
        std::regex_match(run.output, std::regex(name + " [0-9]+\\.[0-9]+\n")))
        << run.output;
    // The project's version, as the manual pages and packages carry it.
    EXPECT_EQ(run.output,
              name + " " + std::string(bbs::programVersion()) + "\n");
  }
  EXPECT_TRUE(bbs::testing::snapshot(empty.path()).empty());
}

// A board with two long-gone callers, an index and a bulletin folder.
struct HelpBoard {
  HelpBoard() {
    bbs::testing::makeDirectories(board / "DATA");
    bbs::testing::makeDirectories(board / "BULLETIN");
    writeFile(board / "STATUS.DAT",
              bbs::testing::rawStatus({.dataDirectory = "DATA\\",
                                       .bulletinDirectory = "BULLETIN\\"}));
    writeFile(board / "DATA/USER.LST",
              purge::testing::rawUserFile(
                  {{"GONE", "01/01/99"}, {"LONG GONE", "06/15/19"}}));
    writeFile(board / "DATA/NAMES.LST",
              purge::testing::rawNameEntry("SysOp", 0) +
                  purge::testing::rawNameEntry("GONE", 1) +
                  purge::testing::rawNameEntry("LONG GONE", 2));
  }
  bbs::testing::ScratchDirectory board;
};

// A request for help anywhere on the line, after the days, next to -K or a
// preview, shows the usage with the usage's status and changes no byte:
// "160 --help" once ran a purge that cannot be undone.
TEST(CommandLineTest, HelpAnywhereShowsTheUsageAndChangesNothing) {
  HelpBoard help;
  const std::string board = help.board.path();
  const bbs::testing::Snapshot before = bbs::testing::snapshot(board);
  const auto usage = runProgram(VACATER_PATH, {"abc"}, board);
  ASSERT_EQ(usage.exitStatus, 2);
  ASSERT_NE(usage.output.find("VACATER 160"), std::string::npos);
  const std::vector<std::vector<std::string>> vacaterLines = {
      {"--help"},
      {"-h"},
      {"-?"},
      {"/?"},
      {"160", "--help"},
      {"160", "-h"},
      {"160", "-?"},
      {"160", "/?"},
      {"160", "-K", "-h"},
      {"160", "-K", "-P", "--HELP"},
      {"160", "--dry-run", "-?"},
      {"160", "\xe2\x80\x93help"},
      {"160", "-K", "--help\r"},
  };
  for (const auto& arguments : vacaterLines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const auto run =
        runProgram(VACATER_PATH, arguments, board, {.captureError = true});
    EXPECT_EQ(run.exitStatus, 2) << shown;
    // The usage screen itself, as a bad command line shows it, and no
    // preview or purge line before or after it.
    EXPECT_EQ(run.output, usage.output) << shown;
    EXPECT_EQ(run.errorOutput, "") << shown;
    EXPECT_TRUE(bbs::testing::snapshot(board) == before) << shown;
  }

  const std::string halted = "Incorrect Command Line. Program HALTED!!\n";
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"/?"}, {"5", "-?"}, {"-?", "5"}}) {
    const auto run =
        runProgram(GAUGEBAR_PATH, arguments, board, {.captureError = true});
    EXPECT_EQ(run.exitStatus, 2) << arguments[0];
    ASSERT_TRUE(run.output.starts_with(halted)) << run.output;
    EXPECT_NE(run.output.find("Usage: gaugebar N\n"), std::string::npos);
    EXPECT_NE(run.output.find("gaugebar --version"), std::string::npos);
    // Only the stop reaches standard error; the usage is for the reader.
    EXPECT_EQ(run.errorOutput, halted);
    EXPECT_TRUE(bbs::testing::snapshot(board) == before) << arguments[0];
  }
  // A second argument that is no request keeps its old meaning: nothing.
  const auto purged = runProgram(VACATER_PATH, {"160", "-x"}, board);
  EXPECT_EQ(purged.exitStatus, 0);
  EXPECT_NE(purged.output.find("    Total of 2 Users deleted..."),
            std::string::npos);
}

// NO_COLOR (set and not empty) and TERM=dumb give on a terminal exactly
// what a log gets: no escape sequences, no banner animation.
TEST(CommandLineTest, NoColourAndADumbTerminalGetTheLogsReport) {
  const bbs::testing::RunOptions onTerminal{.terminal = true};
  if (const std::string why =
          bbs::testing::whyCannotRun(VACATER_PATH, onTerminal);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  // The terminal's own line ends (CR LF) as a log has them.
  const auto asLogged = [](std::string shown) {
    for (size_t at = shown.find("\r\n"); at != std::string::npos;
         at = shown.find("\r\n", at)) {
      shown.erase(at, 1);
    }
    return shown;
  };
  struct Setting {
    const char* name;
    const char* value;
    bool plain;
  };
  const Setting settings[] = {
      {"NO_COLOR", "1", true},
      {"NO_COLOR", "", false},  // empty counts as not set
      {"TERM", "dumb", true},
      {"TERM", "xterm-256color", false},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(std::string(setting.name) + "=" + setting.value);
    // Both come back as they were when the case ends.
    const bbs::testing::ScopedVariable noColour("NO_COLOR", "");
    const bbs::testing::ScopedVariable term("TERM", "xterm");
    bbs::testing::setVariable(setting.name, std::string(setting.value));
    HelpBoard logged;
    const auto toLog = runProgram(VACATER_PATH, {"160"}, logged.board.path());
    ASSERT_EQ(toLog.exitStatus, 0);
    ASSERT_EQ(toLog.output.find('\x1b'), std::string::npos);
    HelpBoard shown;
    const auto onScreen =
        runProgram(VACATER_PATH, {"160"}, shown.board.path(), onTerminal);
    EXPECT_EQ(onScreen.exitStatus, 0);
    if (setting.plain) {
      EXPECT_EQ(asLogged(onScreen.output), toLog.output);
    } else {
      EXPECT_NE(onScreen.output.find('\x1b'), std::string::npos);
    }
  }
}

}  // namespace
