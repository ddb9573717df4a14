#include "purge/command_line.h"

#include <algorithm>
#include <array>

namespace purge {

namespace {

// Dash look-alikes in UTF-8: hyphen, non-breaking hyphen, figure dash, en
// dash, em dash, horizontal bar, minus sign, small em dash, small
// hyphen-minus, full-width hyphen-minus.
constexpr std::array<std::string_view, 10> kDashLookAlikes = {
    "\xe2\x80\x90", "\xe2\x80\x91", "\xe2\x80\x92", "\xe2\x80\x93",
    "\xe2\x80\x94", "\xe2\x80\x95", "\xe2\x88\x92", "\xef\xb9\x98",
    "\xef\xb9\xa3", "\xef\xbc\x8d"};

// `argument` with every dash look-alike as "-" and ASCII letters in lower
// case.
std::string plainLowerCase(std::string_view argument) {
  std::string plain;
  for (size_t at = 0; at < argument.size();) {
    const auto lookAlike =
        std::find_if(kDashLookAlikes.begin(), kDashLookAlikes.end(),
                     [&](std::string_view dash) {
                       return argument.substr(at, dash.size()) == dash;
                     });
    if (lookAlike != kDashLookAlikes.end()) {
      plain.push_back('-');
      at += lookAlike->size();
      continue;
    }
    const char c = argument[at++];
    plain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                         : c);
  }
  return plain;
}

}  // namespace

bool isPreviewRequest(std::string_view argument) {
  // Spaces and line ends around it, as a script saved with CR LF line ends
  // leaves a CR on its last argument, ask for nothing else.
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = argument.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  argument =
      argument.substr(first, argument.find_last_not_of(kBlanks) + 1 - first);
  const std::string plain = plainLowerCase(argument);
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
