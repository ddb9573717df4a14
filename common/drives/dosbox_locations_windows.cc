// Where DOSBox, DOSBox Staging and DOSBox-X keep a user's configuration on
// Windows.
#include "common/drives/drive_map.h"
#include "common/host/host_path.h"

namespace bbs {

std::vector<std::string> usualConfigurationFiles(Env& env) {
  const std::optional<std::string> local =
      env.environmentVariable("LOCALAPPDATA");
  if (!local || !isAbsoluteHostPath(*local)) return {};
  // DOSBox 0.74 and DOSBox Staging: %LOCALAPPDATA%\DOSBox\dosbox-0.74-3.conf
  // and dosbox-staging.conf.
  std::vector<std::string> files =
      filesNamedLike(env, joinHostPath(*local, "DOSBox"), "dosbox", ".conf");
  // DOSBox-X: %LOCALAPPDATA%\DOSBox-X\dosbox-x.conf.
  const std::vector<std::string> x = filesNamedLike(
      env, joinHostPath(*local, "DOSBox-X"), "dosbox-x", ".conf");
  files.insert(files.end(), x.begin(), x.end());
  return files;
}

char configurationListSeparator() { return ';'; }

}  // namespace bbs
