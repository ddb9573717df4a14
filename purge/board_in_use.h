// The refusal to change a board while another program holds its files
// open: an emulator running the board keeps USER.LST, NAMES.LST and
// STATUS.DAT open while a caller is online, and what it writes back when
// the caller leaves would undo a purge (an account marked deleted comes
// back, missing from the new index and the count). The files are held open
// by the run from the first look to the last, so that each look is made on
// the very files the run changes.
#ifndef PURGE_BOARD_IN_USE_H_
#define PURGE_BOARD_IN_USE_H_

#include <memory>
#include <string>
#include <vector>

#include "common/board/status_record.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/console.h"

namespace purge {

// The line that refuses a board held by `holders` (not empty) of the files
// named `fileNames` (FileHolder::file indexes them), ending with `what`, what
// the run has done, or, when that is empty, with nothing changed
// (bbs::nothingChanged()): "The board is in use: dosbox (process 4242)
// holds USER.LST; nothing was changed." The first holder is named with
// every file it holds; others are counted ("and 2 other processes hold its
// files"). Control bytes in a process's name are shown as '?'.
std::string boardInUseLine(const std::vector<std::string>& fileNames,
                           const std::vector<bbs::FileHolder>& holders,
                           const std::string& what);

// The note for processes that could not be looked at: "Processes of 2 other
// accounts that may write USER.LST could not be looked at."; empty when
// there are none.
std::string accountsNotLookedAtNote(const std::vector<std::string>& fileNames,
                                    const bbs::FileHolders& found);

class BoardInUse {
 public:
  BoardInUse(bbs::Env& env, Console& console) : env_(env), console_(console) {}

  // Opens USER.LST, NAMES.LST and STATUS.DAT for reading, whichever can be,
  // for the board whose STATUS.DAT (in the current directory) holds
  // `status`, its files found under the run's drive `root`; holds them
  // until destroyed, and looks for other processes holding them open. One held
  // is a stop kBoardBusy explained by boardInUseLine(), "nothing was changed.";
  // the processes that could not be looked at are said in a note on the console
  // (a failure line) and the run goes on.
  bbs::Outcome checkBeforeChanges(const bbs::StatusRecord& status,
                                  const bbs::DriveRoot& root);

  // Looks again through the same open files, just before the new index
  // takes the old one's place; `done` says what the run changed already
  // ("USER.LST has been purged"; empty for nothing), and the stop's line
  // says what was left for the next run. Finding nobody, it lets go of the
  // files, so that none of its handles stands in the way of the new files.
  bbs::Outcome checkBeforeReplacing(const std::string& done);

 private:
  // Looks for other processes holding the files; one held is a stop whose
  // line ends with `what` (boardInUseLine()).
  bbs::Outcome look(const std::string& what, bool noteUnseen);

  bbs::Env& env_;
  Console& console_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<bbs::HostFile>> files_;
};

}  // namespace purge

#endif  // PURGE_BOARD_IN_USE_H_
