/*
 * Builds and reads back the names under which new content waits beside its file, such as
 * ".NAMES.LST.new-7-0" for process 7. Parsing is strict, so that an unlike name gives nullopt, and
 * it also takes an earlier form without a process, reported as process 0.
 */
#include "common/host/replacement_names.h"

#include <cctype>

namespace bbs {

namespace {

constexpr std::string_view kMarker = ".new-";

bool isAlphanumeric(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// `unique` is not checked here, but must be letters and digits, at least one, or
// parseReplacementName will refuse the name.
std::string replacementNameFor(std::string_view fileName, uint64_t processId,
                               std::string_view unique) {
  std::string name = ".";
  name += fileName;
  name += kMarker;
  name += std::to_string(processId);
  name += '-';
  name += unique;
  return name;
}

std::optional<ReplacementName> parseReplacementName(
    std::string_view entryName) {
  if (entryName.size() < 2 || entryName[0] != '.') return std::nullopt;
  // The last marker counts, since the file name may contain ".new-" itself.
  const size_t marker = entryName.rfind(kMarker);
  if (marker == std::string_view::npos || marker < 2) return std::nullopt;
  ReplacementName parsed{std::string(entryName.substr(1, marker - 1)), 0};
  const std::string_view tail = entryName.substr(marker + kMarker.size());
  const size_t dash = tail.find('-');
  if (dash == std::string_view::npos) {
    // The earlier form: six characters from mkstemp.
    if (tail.size() != 6) return std::nullopt;
    for (char c : tail) {
      if (!isAlphanumeric(c)) return std::nullopt;
    }
    return parsed;
  }
  const std::string_view digits = tail.substr(0, dash);
  const std::string_view unique = tail.substr(dash + 1);
  // Nineteen digits always fit in 64 bits, so the sum below cannot overflow; refusing a leading 0
  // keeps process 0 for the earlier form.
  if (digits.empty() || digits.size() > 19 || digits[0] == '0' ||
      unique.empty()) {
    return std::nullopt;
  }
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    parsed.processId = parsed.processId * 10 + static_cast<uint64_t>(c - '0');
  }
  for (char c : unique) {
    if (!isAlphanumeric(c)) return std::nullopt;
  }
  return parsed;
}

}  // namespace bbs
