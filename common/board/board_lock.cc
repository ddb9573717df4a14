/*
 * Polls for the run lock, pausing between tries; only a busy board is retried or reported as a
 * stop.
 */
#include "common/board/board_lock.h"

#include <string>

namespace bbs {

Outcome lockBoardFile(Env& env, const std::string& hostPath,
                      std::string_view fileName, LockMode mode,
                      std::unique_ptr<BoardLock>* lock) {
  lock->reset();
  for (int64_t waited = 0;; waited += kLockRetryMicroseconds) {
    const Outcome outcome = env.tryLock(hostPath, mode, lock);
    if (outcome.ok()) return outcome;
    if (outcome.errorNumber() != kBoardBusy) return Outcome();
    // Counts the pauses alone: 600 of 0.1 seconds, so the 601st busy try gives up.
    if (waited >= kLockWaitMicroseconds) {
      return outcome.at("lock " + std::string(fileName))
          .withReason(kBoardBusyReason);
    }
    env.pause(kLockRetryMicroseconds);
  }
}

}  // namespace bbs
