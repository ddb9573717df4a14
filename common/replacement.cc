/*
 * Replaces a group of files in three passes over the list: check that each can be replaced,
 * prepare each new content, then commit them in order. The first failure ends the work and is
 * relabelled with that file's name. A separate routine clears what earlier replacements left
 * behind.
 */
#include "common/replacement.h"

#include <memory>

namespace bbs {

Outcome checkReplaceable(Env& env, const std::string& hostPath,
                         const std::string& fileName) {
  std::string reason;
  const Outcome outcome = env.checkReplaceable(hostPath, &reason);
  // Both calls pass a success through unchanged, so the reason is used only on failure.
  return outcome.at("write " + fileName)
      .explained(fileName + " cannot be replaced (" + reason +
                 "); nothing was changed.");
}

Outcome replaceFilesInOrder(Env& env,
                            const std::vector<FileReplacement>& files) {
  // Every file must be replaceable before any is touched, so that one held
  // open or read-only never leaves the others half applied.
  for (const FileReplacement& file : files) {
    if (Outcome outcome = checkReplaceable(env, file.hostPath, file.fileName);
        !outcome.ok()) {
      return outcome;
    }
  }
  std::vector<std::unique_ptr<PendingReplacement>> pending(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Outcome outcome = env.prepareReplacement(
        files[i].hostPath, files[i].contents, &pending[i]);
    if (!outcome.ok()) return outcome.at("write " + files[i].fileName);
  }
  // If the commit at index 1 fails, file 0 is already replaced and the later ones stay
  // uncommitted, so the order of the list matters.
  for (size_t i = 0; i < files.size(); ++i) {
    const Outcome outcome = pending[i]->commit();
    if (!outcome.ok()) return outcome.at("write " + files[i].fileName);
  }
  return Outcome();
}

void removeLeftoverReplacements(Env& env, const DriveRoot& root,
                                const std::vector<std::string>& dosPaths) {
  for (const std::string& dosPath : dosPaths) {
    std::string hostPath;
    // Resolved with kCreate, as RecordFile::create does, to reach the same host path; a path that
    // does not resolve is skipped.
    if (resolveDosPath(env, root, dosPath, PathUse::kCreate, &hostPath).ok()) {
      env.removeLeftoverReplacements(hostPath);
    }
  }
}

}  // namespace bbs
