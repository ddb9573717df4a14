#include "common/host/replacement_names.h"

#include <cctype>

namespace bbs {

namespace {

constexpr std::string_view kMarker = ".new-";

bool isAlphanumeric(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// STATUS.DAT, NAMES.LST, or BULLET with a one- or two-character bulletin
// number and .ANS or .MSG.
bool isReplacedFile(std::string_view name) {
  if (equalsIgnoringCase(name, "STATUS.DAT") ||
      equalsIgnoringCase(name, "NAMES.LST")) {
    return true;
  }
  constexpr std::string_view kStem = "BULLET";
  if (name.size() < kStem.size() + 5 || name.size() > kStem.size() + 6 ||
      !equalsIgnoringCase(name.substr(0, kStem.size()), kStem)) {
    return false;
  }
  const std::string_view number =
      name.substr(kStem.size(), name.size() - kStem.size() - 4);
  for (char c : number) {
    if (!isAlphanumeric(c)) return false;
  }
  const std::string_view extension = name.substr(name.size() - 4);
  return equalsIgnoringCase(extension, ".ANS") ||
         equalsIgnoringCase(extension, ".MSG");
}

}  // namespace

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

std::optional<uint64_t> replacementWriter(std::string_view entryName) {
  if (entryName.size() < 2 || entryName[0] != '.') return std::nullopt;
  const size_t marker = entryName.rfind(kMarker);
  if (marker == std::string_view::npos || marker < 2) return std::nullopt;
  if (!isReplacedFile(entryName.substr(1, marker - 1))) return std::nullopt;
  const std::string_view tail = entryName.substr(marker + kMarker.size());
  const size_t dash = tail.find('-');
  if (dash == std::string_view::npos) {
    // The earlier form: six characters from mkstemp.
    if (tail.size() != 6) return std::nullopt;
    for (char c : tail) {
      if (!isAlphanumeric(c)) return std::nullopt;
    }
    return 0;
  }
  const std::string_view digits = tail.substr(0, dash);
  const std::string_view unique = tail.substr(dash + 1);
  if (digits.empty() || digits.size() > 19 || digits[0] == '0' ||
      unique.empty()) {
    return std::nullopt;
  }
  uint64_t processId = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    processId = processId * 10 + static_cast<uint64_t>(c - '0');
  }
  for (char c : unique) {
    if (!isAlphanumeric(c)) return std::nullopt;
  }
  return processId;
}

}  // namespace bbs
