#include "common/replacement.h"

#include <memory>

namespace bbs {

Outcome replaceFilesInOrder(Env& env,
                            const std::vector<FileReplacement>& files) {
  std::vector<std::unique_ptr<PendingReplacement>> pending(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Outcome outcome = env.prepareReplacement(
        files[i].hostPath, files[i].contents, &pending[i]);
    if (!outcome.ok()) return outcome.at("write " + files[i].fileName);
  }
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
    if (resolveDosPath(env, root, dosPath, PathUse::kCreate, &hostPath).ok()) {
      env.removeLeftoverReplacements(hostPath);
    }
  }
}

}  // namespace bbs
