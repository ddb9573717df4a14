// Programs started through the host on POSIX hosts: their statuses, their
// arguments as given, and a stop passed on to them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "common/host/env.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

TEST(ChildProgramsTest, AProgramsEndIsItsStatusOrItsSignal) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    bool started;
    int status;
  };
  const Case cases[] = {
      {"/bin/sh", {"-c", "exit 0"}, true, 0},
      {"/bin/sh", {"-c", "exit 3"}, true, 3},
      {"sh", {"-c", "exit 7"}, true, 7},  // found on PATH
      {"/bin/sh", {"-c", "kill -KILL $$"}, true, 128 + SIGKILL},
      // A broken pipe ignored by this run is the program's default again.
      {"/bin/sh", {"-c", "kill -PIPE $$"}, true, 128 + SIGPIPE},
      {"/nonexistent/dosbox", {}, false, 0},
      {"no-such-program-anywhere", {}, false, 0},
  };
  ::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " +
                 (c.arguments.empty() ? "" : c.arguments.back()));
    const Env::ProgramEnd end =
        Env::Default()->runProgram(c.program, c.arguments);
    EXPECT_EQ(end.started, c.started) << end.failure;
    if (c.started) {
      EXPECT_EQ(end.status, c.status);
    } else {
      EXPECT_EQ(end.failure, "No such file or directory");
    }
  }
}

TEST(ChildProgramsTest, EachArgumentReachesTheProgramAsItIs) {
  testing::ScratchDirectory scratch;
  const std::string written = scratch / "arguments";
  const std::vector<std::string> arguments = {
      "-c",     "printf '%s|' \"$@\" > \"$0\"",
      written,  "a b",
      "",       "\"quoted\"",
      "$HOME;*"};
  const Env::ProgramEnd end = Env::Default()->runProgram("/bin/sh", arguments);
  ASSERT_TRUE(end.started);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(testing::readFile(written), "a b||\"quoted\"|$HOME;*|");
}

TEST(ChildProgramsTest, AStopIsNotedAndPassedOnToTheProgram) {
  Env& env = *Env::Default();
  env.watchStopRequests();
  EXPECT_FALSE(env.stopRequested());
  // The program asks its parent, this run, to stop, then waits to be
  // stopped in turn.
  const Env::ProgramEnd end =
      env.runProgram("/bin/sh", {"-c", "kill -TERM $PPID; exec sleep 30"});
  ASSERT_TRUE(end.started);
  EXPECT_EQ(end.status, 128 + SIGTERM);
  EXPECT_TRUE(env.stopRequested());
  // A program started after the stop gets it at once.
  const Env::ProgramEnd next = env.runProgram("/bin/sh", {"-c", "sleep 30"});
  EXPECT_EQ(next.status, 128 + SIGTERM);
}

TEST(ChildProgramsTest, TheProgramFolderHoldsTheRunningProgram) {
  const std::string folder = Env::Default()->programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(Env::Default()->entryKind(folder + "common_tests"),
            EntryKind::kFile);
}

}  // namespace
}  // namespace bbs
