/*
 * Looks through a command line for a request for help or the version. programRequest() takes the
 * arguments in order, and requestOf() folds each with plainOption() and compares the result with
 * fixed spellings.
 */
#include "common/board/program_request.h"

#include <algorithm>
#include <array>

namespace bbs {

namespace {

// Dash look-alikes in UTF-8: hyphen, non-breaking hyphen, figure dash, en
// dash, em dash, horizontal bar, minus sign, small em dash, small
// hyphen-minus, full-width hyphen-minus.
constexpr std::array<std::string_view, 10> kDashLookAlikes = {
    "\xe2\x80\x90", "\xe2\x80\x91", "\xe2\x80\x92", "\xe2\x80\x93",
    "\xe2\x80\x94", "\xe2\x80\x95", "\xe2\x88\x92", "\xef\xb9\x98",
    "\xef\xb9\xa3", "\xef\xbc\x8d"};

ProgramRequest requestOf(const std::string& argument) {
  // The whole folded argument must match, so "-hk" or "---help" is no request, and the lists need
  // only lower-case spellings with plain dashes.
  const std::string plain = plainOption(argument);
  for (std::string_view help :
       {"--help", "-help", "-h", "-?", "/?", "/h", "/help"}) {
    if (plain == help) return ProgramRequest::kHelp;
  }
  for (std::string_view version : {"--version", "-version", "/version"}) {
    if (plain == version) return ProgramRequest::kVersion;
  }
  return ProgramRequest::kNone;
}

}  // namespace

std::string plainOption(std::string_view argument) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = argument.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  // For " -h\r" the first kept byte is at 1 and the last at 2, so the length is 2 + 1 - 1 = 2.
  argument =
      argument.substr(first, argument.find_last_not_of(kBlanks) + 1 - first);
  std::string plain;
  for (size_t at = 0; at < argument.size();) {
    const auto lookAlike =
        std::find_if(kDashLookAlikes.begin(), kDashLookAlikes.end(),
                     [&](std::string_view dash) {
                       // substr() stops at the argument's end, so a sequence cut short there
                       // compares unequal and its bytes are copied one by one.
                       return argument.substr(at, dash.size()) == dash;
                     });
    if (lookAlike != kDashLookAlikes.end()) {
      plain.push_back('-');
      at += lookAlike->size();
      continue;
    }
    const char c = argument[at++];
    // Only A to Z change; the bytes of other UTF-8 characters pass through, whatever the locale.
    plain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                         : c);
  }
  return plain;
}

ProgramRequest programRequest(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (const ProgramRequest request = requestOf(argument);
        request != ProgramRequest::kNone) {
      return request;
    }
  }
  return ProgramRequest::kNone;
}

}  // namespace bbs
