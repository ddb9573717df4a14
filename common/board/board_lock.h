// The board's run lock: one run of either program at a time changes a
// board. A run that finds the board locked waits for the other to finish,
// up to a minute, and then stops with nothing changed. A preview shares the
// lock with other previews.
#ifndef COMMON_BOARD_BOARD_LOCK_H_
#define COMMON_BOARD_BOARD_LOCK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// How long a run waits for another to let go of the board, and how often
// it tries meanwhile.
inline constexpr int64_t kLockWaitMicroseconds = 60'000'000;
inline constexpr int64_t kLockRetryMicroseconds = 100'000;

// Why a run ends when another kept the board for the whole wait.
inline constexpr char kBoardBusyReason[] =
    "Another run is working on this board";

// Takes the run lock on the board file at host path `hostPath` (the
// board's USER.LST, named `fileName`), waiting while another run holds it
// (the wait passes through env.pause()). A file that cannot be opened
// leaves `*lock` empty and succeeds: there is nothing to share, and the run
// reports the file itself. A board still locked after the wait is a stop
// kBoardBusy at "lock" + `fileName`, for kBoardBusyReason.
Outcome lockBoardFile(Env& env, const std::string& hostPath,
                      std::string_view fileName, LockMode mode,
                      std::unique_ptr<BoardLock>* lock);

}  // namespace bbs

#endif  // COMMON_BOARD_BOARD_LOCK_H_
