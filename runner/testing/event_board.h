// A scratch board for end-to-end runs of the built telegard-board: drive C:
// is the scratch folder C, the board C:\TG with its data in C:\TG\DATA\ and
// its bulletins in C:\TG\BULLETIN\, and one caller long gone, so that a
// purge shows in USER.LST's bytes. The runner and the two programs are run
// from copies beside the board that the board's account may reach; run by
// root, the board is given to the scratch account tgboard first, as a
// sysop's board belongs to the emulator's account, or the test is skipped.
// Any DOSBox may be given: the stand-in below, or the real one with a
// configuration whose batch file ends the emulator as the board's event does.
#ifndef RUNNER_TESTING_EVENT_BOARD_H_
#define RUNNER_TESTING_EVENT_BOARD_H_

#include <string>
#include <vector>

#include "common/testing/scratch_board.h"

namespace runner::testing {

class EventBoard {
 public:
  EventBoard();

  // Why this host cannot run the board's programs as its account (for
  // GTEST_SKIP); empty when it can.
  const std::string& whyCannotRun() const { return whyCannotRun_; }

  // The board directory, C:\TG.
  std::string boardDirectory() const { return root / "C/TG"; }
  // USER.LST's bytes before any purge, and after the one purge of 160 days.
  std::string usersBefore() const { return usersBefore_; }
  std::string usersPurged() const;
  std::string users() const;
  // Whether bulletin 5 (BULLET5.ANS) is there.
  bool bulletinWritten() const;

  // A stand-in DOSBox in the scratch folder, a shell script: its first
  // start plays the board's nightly event (it leaves NIGHTLY.FLG and ends
  // 0); its second, the board after the maintenance: it keeps what it
  // finds in `restartCopies` (USER.LST, BULLET5.ANS and whether the flag
  // was there, as files of the scratch folder), puts USER.LST back as it
  // was and removes the bulletin, so that any maintenance after it shows,
  // and ends 0 as the sysop's quit does. Each start's arguments are one
  // line of dosboxStarts().
  std::string writeStandInDosbox();
  std::vector<std::string> dosboxStarts() const;
  std::string usersAtRestart() const;
  bool bulletinAtRestart() const;
  bool flagAtRestart() const;

  // Runs telegard-board with `arguments` in the board directory as the
  // board's account would, standard error into the output.
  bbs::testing::ProgramRun runBoard(const std::vector<std::string>& arguments,
                                    bbs::testing::RunOptions options = {});

  bbs::testing::ScratchDirectory root;

 private:
  std::string usersBefore_;
  std::string whyCannotRun_;
  std::string runner_;
};

}  // namespace runner::testing

#endif  // RUNNER_TESTING_EVENT_BOARD_H_
