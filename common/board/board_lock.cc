#include "common/board/board_lock.h"

#include <string>

namespace bbs {

Outcome lockBoard(Env& env, const DriveRoot& root, std::string_view path,
                  LockMode mode, std::unique_ptr<BoardLock>* lock) {
  lock->reset();
  std::string hostPath;
  if (!resolveDosPath(env, root, path, PathUse::kOpen, &hostPath).ok()) {
    return Outcome();
  }
  for (int64_t waited = 0;; waited += kLockRetryMicroseconds) {
    const Outcome outcome = env.tryLock(hostPath, mode, lock);
    if (outcome.ok()) return outcome;
    if (outcome.errorNumber() != kBoardBusy) return Outcome();
    if (waited >= kLockWaitMicroseconds) {
      return outcome.at("lock " + fileNameOf(path)).explained(kBoardBusyLine);
    }
    env.pause(kLockRetryMicroseconds);
  }
}

}  // namespace bbs
