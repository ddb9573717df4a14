/*
 * Decides from the arguments after the days whether a run previews, kills or only deletes.
 * requestedMode tries isPreviewRequest on each of them first and then asksToKill, which looks at
 * the second argument alone.
 */
#include "purge/command_line.h"

#include <algorithm>

#include "common/board/program_request.h"

namespace purge {

bool isPreviewRequest(std::string_view argument) {
  const std::string plain = bbs::plainOption(argument);
  std::string_view body = plain;
  if (body.starts_with('/')) {
    body.remove_prefix(1);
  } else {
    for (int dash = 0; dash < 2 && body.starts_with('-'); ++dash) {
      body.remove_prefix(1);
    }
  }
  if (body == "dry-run" || body == "dryrun" || body == "dry_run" ||
      body == "preview") {
    return true;
  }
  // A body shorter than the whole shows that a dash or slash was taken off; without one, "pn" is
  // no preview. "-k" passes the letter set but holds no p or n, so it remains a kill.
  const bool prefixed = body.size() < plain.size();
  return prefixed && !body.empty() &&
         body.find_first_not_of("pnk") == std::string_view::npos &&
         body.find_first_of("pn") != std::string_view::npos;
}

ScanMode requestedMode(const std::vector<std::string>& arguments) {
  if (arguments.size() >= 2 &&
      std::any_of(arguments.begin() + 1, arguments.end(),
                  [](const std::string& argument) {
                    return isPreviewRequest(argument);
                  })) {
    return ScanMode::kPreview;
  }
  return asksToKill(arguments) ? ScanMode::kKill : ScanMode::kDelete;
}

bool asksToKill(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 &&
         (arguments[1] == "-K" || arguments[1] == "-k");
}

}  // namespace purge
