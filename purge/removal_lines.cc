#include "purge/removal_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/board/text_field.h"

namespace purge {

namespace {

// The fixed parts of the first line.
constexpr std::string_view kUserText = "  User #";
constexpr std::string_view kNameOpening = " (";
constexpr std::string_view kNameClosing = ") : ";
constexpr std::string_view kDaysText = " Days since last on..";

// The longest first line: the fixed parts, a 10-digit record number, a
// 36-character name and an 11-character count of days.
constexpr size_t kLongestFirstLine =
    kUserText.size() + 10 + kNameOpening.size() + UserRecord::kName.capacity +
    kNameClosing.size() + 11 + kDaysText.size();

// Copies `text` to `out`; returns the end of the copy.
char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void showRemoval(Console& console, const Removal& removal, std::string& line,
                 const char* verdict, size_t verdictColumn) {
  const std::string_view verdictText(verdict);
  const size_t verdictLineSize = verdictColumn + verdictText.size();
  const size_t needed = std::max(kLongestFirstLine, verdictLineSize);
  if (line.size() < needed) line.resize(needed);
  char* const start = line.data();
  char* const end = start + line.size();
  // The numbers are written in place: no string is made per user.
  char* out = put(start, kUserText);
  out = std::to_chars(out, end, removal.record).ptr;
  out = put(out, kNameOpening);
  out = put(out, textAt(removal.name.data(),
                        TextFieldPlace{0, UserRecord::kName.capacity}));
  out = put(out, kNameClosing);
  out = std::to_chars(out, end, removal.elapsed).ptr;
  out = put(out, kDaysText);
  console.writeLine(std::string_view(start, static_cast<size_t>(out - start)));
  std::memset(start, ' ', verdictColumn);
  put(start + verdictColumn, verdictText);
  console.writeLine(std::string_view(start, verdictLineSize));
}

void showKept(Console& console, const std::vector<Removal>& removals,
              std::span<const size_t> kept) {
  for (const size_t place : kept) {
    console.writeLine("  User #" + bbs::numberToText(removals[place].record) +
                      " has called since; kept.");
  }
}

}  // namespace purge
