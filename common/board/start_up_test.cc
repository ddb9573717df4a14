#include "common/board/start_up.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_status.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"

namespace bbs {
namespace {

// Where the lines go: the report (standard output) and, for failure lines,
// the error stream too.
struct StartUpTest : ::testing::Test {
  testing::MemoryTerminal terminal;
  TerminalOutput output{terminal};
};

TEST_F(StartUpTest, StopShowsItsExplanationThenItsOwnLineUnlessTheBoardIsBusy) {
  struct Case {
    Outcome stop;
    std::string lines;
  };
  const Case cases[] = {
      {Outcome::Stop(kWriteFailed, "write NAMES.LST"),
       "Runtime error 101 at write NAMES.LST.\n"},
      {Outcome::Stop(kAccessDenied, "write NAMES.LST")
           .explained("NAMES.LST cannot be replaced (read-only); nothing was "
                      "changed."),
       "NAMES.LST cannot be replaced (read-only); nothing was changed.\n"
       "Runtime error 005 at write NAMES.LST.\n"},
      // A busy board is no run-time stop: its explanation says it all.
      {Outcome::Stop(kBoardBusy, "lock USER.LST")
           .explained("Another run is working on this board; nothing was "
                      "changed."),
       "Another run is working on this board; nothing was changed.\n"},
  };
  for (const Case& c : cases) {
    terminal.output.clear();
    terminal.errorOutput.clear();
    EXPECT_EQ(reportStop(output, c.stop), c.stop.errorNumber());
    EXPECT_EQ(terminal.output, c.lines);
    EXPECT_EQ(terminal.errorOutput, c.lines);
  }
}

TEST_F(StartUpTest, VersionIsOneLineOnTheReportAlone) {
  EXPECT_EQ(showVersion(output, "gaugebar"), kSucceeded);
  EXPECT_EQ(terminal.output, "gaugebar 1.30\n");
  EXPECT_EQ(terminal.errorOutput, "");
}

// A host that refuses the board's account, as root over a board another
// account may write.
class RefusingEnv : public testing::MemoryEnv {
 public:
  RefusingEnv() : MemoryEnv("/srv/bbs") {}
  bool settleBoardAccount(std::string* refusal) override {
    *refusal = "Not run as root: /srv/bbs can be written by others";
    return false;
  }
};

TEST_F(StartUpTest, AccountRefusedIsSaidAsAFailureLine) {
  testing::MemoryEnv settled("/srv/bbs");
  EXPECT_TRUE(settleBoardAccount(settled, output));
  EXPECT_EQ(terminal.output, "");
  RefusingEnv refusing;
  EXPECT_FALSE(settleBoardAccount(refusing, output));
  EXPECT_EQ(terminal.output,
            "Not run as root: /srv/bbs can be written by others; nothing was "
            "changed.\n");
  EXPECT_EQ(terminal.errorOutput, terminal.output);
}

}  // namespace
}  // namespace bbs
