// Where DOSBox, DOSBox Staging and DOSBox-X keep a user's configuration on
// Linux, the Raspberry Pi and other POSIX hosts.
#include "common/drives/drive_map.h"
#include "common/host/host_path.h"

namespace bbs {

std::vector<std::string> usualConfigurationFiles(Env& env) {
  const std::string home = homeFolder(env);
  if (home.empty()) return {};
  std::string configuration = joinHostPath(home, ".config");
  if (const std::optional<std::string> xdg =
          env.environmentVariable("XDG_CONFIG_HOME");
      xdg && isAbsoluteHostPath(*xdg)) {
    configuration = *xdg;
  }
  std::vector<std::string> files;
  const auto add = [&files](const std::vector<std::string>& more) {
    files.insert(files.end(), more.begin(), more.end());
  };
  // DOSBox 0.74: ~/.dosbox/dosbox-0.74-3.conf.
  add(filesNamedLike(env, joinHostPath(home, ".dosbox"), "dosbox-", ".conf"));
  // DOSBox Staging: ~/.config/dosbox/dosbox-staging.conf.
  add(filesNamedLike(env, joinHostPath(configuration, "dosbox"), "dosbox",
                     ".conf"));
  // DOSBox-X: ~/.config/dosbox-x/dosbox-x-VERSION.conf.
  add(filesNamedLike(env, joinHostPath(configuration, "dosbox-x"), "dosbox-x",
                     ".conf"));
  // On macOS: ~/Library/Preferences/DOSBox 0.74-3 Preferences, and
  // DOSBox Staging's ~/Library/Preferences/DOSBox/dosbox-staging.conf.
  const std::string preferences =
      joinHostPath(joinHostPath(home, "Library"), "Preferences");
  add(filesNamedLike(env, preferences, "DOSBox ", " Preferences"));
  add(filesNamedLike(env, joinHostPath(preferences, "DOSBox"), "dosbox",
                     ".conf"));
  return files;
}

char configurationListSeparator() { return ':'; }

}  // namespace bbs
