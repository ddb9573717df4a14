// Runs the built telegard-board on a scratch board with a stand-in DOSBox:
// the night's event, the maintenance with the emulator stopped, the board
// started again, and the sysop's quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "common/testing/scratch_board.h"
#include "runner/testing/event_board.h"

namespace runner {
namespace {

TEST(TelegardBoardTest, TheNightsEventRunsTheMaintenanceOnceAndRestarts) {
  testing::EventBoard board;
  if (!board.whyCannotRun().empty()) GTEST_SKIP() << board.whyCannotRun();
  const std::string dosbox = board.writeStandInDosbox();
  const auto run = board.runBoard({"--dosbox", dosbox, "160", "5"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;

  // DOSBox was started twice, without -conf where DOSBOX_CONF is unset.
  EXPECT_EQ(board.dosboxStarts(), (std::vector<std::string>{"", ""}));
  // Before the second start the purge and the bulletin were done and the
  // flag gone; after it nothing ran: USER.LST stays as the stand-in put it
  // back, and the bulletin it removed stays away.
  EXPECT_EQ(board.usersAtRestart(), board.usersPurged());
  EXPECT_TRUE(board.bulletinAtRestart());
  EXPECT_FALSE(board.flagAtRestart());
  EXPECT_EQ(board.users(), board.usersBefore());
  EXPECT_FALSE(board.bulletinWritten());

  const std::vector<std::string> output = bbs::testing::lines(run.output);
  EXPECT_EQ(std::count(output.begin(), output.end(),
                       "    Total of 1 Users deleted..."),
            1)
      << run.output;
  ASSERT_GE(output.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      output[output.size() - 2],
      std::regex("Nightly event: vacater ended 0, gaugebar ended 0; the "
                 "board was offline [0-9]\\.[0-9]+ s\\.")))
      << run.output;
  EXPECT_EQ(output.back(),
            "DOSBox ended 0 without NIGHTLY.FLG: the board was quit.");
}

TEST(TelegardBoardTest, DosboxThatCannotBeStartedEndsTheRun) {
  testing::EventBoard board;
  if (!board.whyCannotRun().empty()) GTEST_SKIP() << board.whyCannotRun();
  const auto run =
      board.runBoard({"--dosbox", board.root / "no-dosbox", "160", "5"});
  EXPECT_EQ(run.exitStatus, 69) << run.output;
  EXPECT_EQ(run.output.find("DOSBox could not be started: "), 0u) << run.output;
  EXPECT_EQ(board.users(), board.usersBefore());
}

TEST(TelegardBoardTest, AStopIsPassedOnToDosboxAndNothingRunsAfterIt) {
  testing::EventBoard board;
  if (!board.whyCannotRun().empty()) GTEST_SKIP() << board.whyCannotRun();
  const std::string dosbox = board.root / "sleeping-dosbox";
  bbs::testing::writeFile(dosbox,
                          "#!/bin/sh\necho x> NIGHTLY.FLG\nexec sleep 30\n");
  std::filesystem::permissions(dosbox, std::filesystem::perms(0755));
  bbs::testing::RunOptions options;
  options.killAfterMicroseconds = 500'000;
  options.killSignal = SIGTERM;
  const auto run = board.runBoard({"--dosbox", dosbox, "160", "5"}, options);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(bbs::testing::lines(run.output),
            std::vector<std::string>{"Stopped as asked: DOSBox ended 143."});
  // No maintenance: the flag stays for the next start.
  EXPECT_EQ(board.users(), board.usersBefore());
  EXPECT_TRUE(std::filesystem::exists(board.boardDirectory() + "/NIGHTLY.FLG"));
}

}  // namespace
}  // namespace runner
