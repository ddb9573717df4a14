#include "common/board/replacement.h"

namespace bbs {

namespace {

Outcome explainNotReplaceable(const Outcome& outcome,
                              const std::string& fileName,
                              const std::string& reason) {
  return outcome.at("write " + fileName)
      .explained(fileName + " cannot be replaced (" + reason +
                 "); nothing was changed.");
}

}  // namespace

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

Outcome prepareFiles(
    Env& env, const std::vector<FileReplacement>& files,
    std::vector<std::unique_ptr<PendingReplacement>>* pending) {
  // Every file must be replaceable before any is touched, so that one held
  // open or read-only never leaves the others half applied.
  for (const FileReplacement& file : files) {
    if (Outcome outcome = checkReplaceable(env, file.hostPath, file.fileName);
        !outcome.ok()) {
      return outcome;
    }
  }
  pending->clear();
  pending->resize(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Outcome outcome = prepareFileReplacement(
        env, files[i].hostPath, files[i].contents, &(*pending)[i]);
    if (!outcome.ok()) {
      pending->clear();
      return outcome.at("write " + files[i].fileName);
    }
  }
  return Outcome();
}

Outcome flushFiles(const std::vector<FileReplacement>& files,
                   std::vector<std::unique_ptr<PendingReplacement>>& pending) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (Outcome outcome = pending[i]->flush(); !outcome.ok()) {
      return outcome.at("write " + files[i].fileName);
    }
  }
  return Outcome();
}

Outcome commitFiles(Env& env, const std::vector<FileReplacement>& files,
                    std::vector<std::unique_ptr<PendingReplacement>>& pending,
                    size_t* placed) {
  *placed = 0;
  // A new content that cannot reach the disk leaves every old file whole.
  if (Outcome outcome = flushFiles(files, pending); !outcome.ok()) {
    return outcome;
  }
  Outcome outcome;
  env.holdInterrupts(true);
  for (size_t i = 0; i < files.size() && outcome.ok(); ++i) {
    outcome = pending[i]->commit().at("write " + files[i].fileName);
    if (outcome.ok()) ++*placed;
  }
  env.holdInterrupts(false);
  return outcome;
}

Outcome retryWhileBeingReplaced(Env& env,
                                const std::function<Outcome()>& attempt) {
  constexpr int kAttempts = 20;
  constexpr int64_t kPauseMicroseconds = 25'000;
  for (int tried = 1;; ++tried) {
    const Outcome outcome = attempt();
    const bool momentary = outcome.errorNumber() == kFileNotFound ||
                           outcome.errorNumber() == kAccessDenied;
    if (outcome.ok() || !momentary || !outcome.explanation().empty() ||
        tried == kAttempts) {
      return outcome;
    }
    env.pause(kPauseMicroseconds);
  }
}

Outcome replaceFilesInOrder(Env& env,
                            const std::vector<FileReplacement>& files) {
  std::vector<std::unique_ptr<PendingReplacement>> pending;
  if (Outcome outcome = prepareFiles(env, files, &pending); !outcome.ok()) {
    return outcome;
  }
  size_t placed = 0;
  return commitFiles(env, files, pending, &placed);
}

}  // namespace bbs
