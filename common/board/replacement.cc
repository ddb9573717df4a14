#include "common/board/replacement.h"

#include <utility>

namespace bbs {

namespace {

Outcome explainNotReplaceable(const Outcome& outcome,
                              const std::string& fileName,
                              const std::string& reason) {
  return outcome.at("write " + fileName)
      .withReason(fileName + " cannot be replaced (" + reason + ")");
}

}  // namespace

void Replacement::add(std::string hostPath, std::string fileName,
                      std::string contents) {
  files_.push_back(
      {std::move(hostPath), std::move(fileName), std::move(contents)});
}

Outcome Replacement::fail(size_t index, const Outcome& outcome) {
  // Whatever was made ready goes with the step that failed.
  if (!committed_) pending_.clear();
  failed_ = &files_[index];
  return outcome.at("write " + files_[index].fileName);
}

Outcome Replacement::check() {
  // Every file must be replaceable before any is touched, so that one held
  // open or read-only never leaves the others half applied.
  for (size_t i = 0; i < files_.size(); ++i) {
    if (Outcome outcome =
            checkReplaceable(env_, files_[i].hostPath, files_[i].fileName);
        !outcome.ok()) {
      return fail(i, outcome);
    }
  }
  return Outcome();
}

Outcome Replacement::prepare() {
  pending_.clear();
  std::vector<std::unique_ptr<PendingReplacement>> pending(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    if (Outcome outcome = prepareFileReplacement(
            env_, files_[i].hostPath, files_[i].contents, &pending[i]);
        !outcome.ok()) {
      return fail(i, outcome);
    }
  }
  pending_ = std::move(pending);
  return Outcome();
}

Outcome Replacement::flush() {
  if (files_.empty()) return Outcome();
  // Nothing made ready, or made ready and put in place already: nothing to
  // put on the disk, and nothing to put in place after.
  if (pending_.size() != files_.size() || committed_) {
    return fail(0, Outcome::Stop(kWriteFailed, ""));
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    if (Outcome outcome = pending_[i]->flush(); !outcome.ok()) {
      return fail(i, outcome);
    }
  }
  return Outcome();
}

Outcome Replacement::commit() {
  placed_ = 0;
  // A new content that cannot reach the disk leaves every old file whole.
  if (Outcome outcome = flush(); !outcome.ok()) return outcome;
  committed_ = true;
  Outcome outcome;
  env_.holdInterrupts(true);
  for (size_t i = 0; i < files_.size() && outcome.ok(); ++i) {
    outcome = pending_[i]->commit();
    if (outcome.ok()) {
      ++placed_;
    } else {
      outcome = fail(i, outcome);
    }
  }
  env_.holdInterrupts(false);
  return outcome;
}

Outcome checkReplaceable(Env& env, const std::string& hostPath,
                         const std::string& fileName) {
  std::string reason;
  return explainNotReplaceable(checkFileReplaceable(env, hostPath, &reason),
                               fileName, reason);
}

Outcome lookReplaceable(Env& env, const std::string& hostPath,
                        const std::string& fileName, bool* unwritable) {
  std::string reason;
  return explainNotReplaceable(
      lookFileReplaceable(env, hostPath, &reason, unwritable), fileName,
      reason);
}

Outcome retryWhileBeingReplaced(Env& env,
                                const std::function<Outcome()>& attempt) {
  constexpr int kAttempts = 20;
  constexpr int64_t kPauseMicroseconds = 25'000;
  for (int tried = 1;; ++tried) {
    const Outcome outcome = attempt();
    // An outcome with an explanation is final even with one of these numbers. Twenty attempts have
    // 19 pauses between them, 475 ms in all.
    const bool momentary = outcome.errorNumber() == kFileNotFound ||
                           outcome.errorNumber() == kAccessDenied;
    if (outcome.ok() || !momentary || !outcome.explanation().empty() ||
        tried == kAttempts) {
      return outcome;
    }
    env.pause(kPauseMicroseconds);
  }
}

}  // namespace bbs
