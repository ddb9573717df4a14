/*
 * Shapes bulletin text by bytes. The cut to 80 comes before markers are dropped or padding is
 * worked out, so marker bytes use up capacity too; padNumber alone can return more than 80.
 */
#include "bulletin/text_shaping.h"

#include <algorithm>

#include "common/board/text_field.h"

namespace bulletin {

std::string cutToCapacity(std::string_view text) {
  return std::string(text.substr(0, kBulletinTextCapacity));
}

std::string stripMarkers(std::string_view text) {
  return bbs::withoutColourMarkers(cutToCapacity(text));
}

std::string repeatChar(int count, char character) {
  // Clamped while still signed: a negative count cast to size_t would ask for an enormous string.
  return std::string(static_cast<size_t>(std::clamp(
                         count, 0, static_cast<int>(kBulletinTextCapacity))),
                     character);
}

std::string centreText(std::string_view text) {
  const std::string cut = cutToCapacity(text);
  // Signed arithmetic, since a text of 80 gives 79 - 80 = -1, halved to 0.
  const int padding = (79 - static_cast<int>(cut.size())) / 2;
  return std::string(static_cast<size_t>(std::max(padding, 0)), ' ') + cut;
}

std::string padNumber(int64_t value, int width, char fill) {
  const std::string digits = bbs::numberToText(value);
  const size_t wanted = static_cast<size_t>(std::max(width, 0));
  if (digits.size() >= wanted) return digits;
  return std::string(wanted - digits.size(), fill) + digits;
}

}  // namespace bulletin
