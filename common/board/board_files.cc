/*
 * Builds the names of the board's replaceable files and recognises them in directory entries.
 * replacementWriter takes an entry apart with parseReplacementName, then accepts it only if the
 * file it was meant for passes isReplacedBoardFile, which tries the fixed names before the
 * bulletin pattern.
 */
#include "common/board/board_files.h"

#include <cctype>

#include "common/board/status_record.h"
#include "common/host/replacement_names.h"

namespace bbs {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast is needed because std::toupper is undefined for negative values, which bytes from
    // 0x80 up become where char is signed.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string bulletinNumberOf(std::string_view argument) {
  const std::string_view number = argument.substr(0, 2);
  for (char c : number) {
    const auto byte = static_cast<unsigned char>(c);
    // High bytes are refused before std::isalnum is asked, since some locales count them as
    // letters.
    if (byte >= 0x80 || std::isalnum(byte) == 0) return "";
  }
  return std::string(number);
}

bool isBulletinFile(std::string_view name) {
  constexpr std::string_view kStem = kBulletinStem;
  constexpr size_t kExtension = std::string_view(kAnsiBulletinExtension).size();
  // A name must be 6 + 1 + 4 = 11 or 6 + 2 + 4 = 12 characters long. Checking this first keeps the
  // subtractions below from wrapping around.
  if (name.size() < kStem.size() + 1 + kExtension ||
      name.size() > kStem.size() + 2 + kExtension ||
      !equalsIgnoringCase(name.substr(0, kStem.size()), kStem)) {
    return false;
  }
  const std::string_view number =
      name.substr(kStem.size(), name.size() - kStem.size() - kExtension);
  for (char c : number) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  const std::string_view extension = name.substr(name.size() - kExtension);
  return equalsIgnoringCase(extension, kAnsiBulletinExtension) ||
         equalsIgnoringCase(extension, kPlainBulletinExtension);
}

std::string bulletinFileName(std::string_view number,
                             std::string_view extension) {
  std::string name = kBulletinStem;
  name += number;
  name += extension;
  return name;
}

bool isReplacedBoardFile(std::string_view fileName) {
  for (std::string_view name :
       {kStatusFileName, kNameIndexFileName, kErasureListFileName}) {
    if (equalsIgnoringCase(fileName, name)) return true;
  }
  return isBulletinFile(fileName);
}

std::optional<uint64_t> replacementWriter(std::string_view entryName) {
  const std::optional<ReplacementName> parsed = parseReplacementName(entryName);
  if (!parsed || !isReplacedBoardFile(parsed->fileName)) return std::nullopt;
  return parsed->processId;
}

}  // namespace bbs
