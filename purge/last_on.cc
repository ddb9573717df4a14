#include "purge/last_on.h"

#include <algorithm>
#include <string>

#include "common/board/text_field.h"

namespace purge {

namespace {

// The number in characters `start` and `start` + 1 (1-based) of `text`; 0
// when they are no number or a negative one.
int32_t datePart(std::string_view text, int start) {
  const size_t from = static_cast<size_t>(start - 1);
  // Two digits, as nearly every date has them.
  if (from + 2 <= text.size()) {
    const int tens = text[from] - '0', units = text[from + 1] - '0';
    if (tens >= 0 && tens <= 9 && units >= 0 && units <= 9) {
      return tens * 10 + units;
    }
  }
  const std::string_view part =
      from < text.size() ? text.substr(from, 2) : std::string_view();
  return std::max(bbs::textToNumber(part).value, 0);
}

}  // namespace

int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn) {
  return elapsedFrom(twoDigitYear(today.year), today, lastOn);
}

int32_t twoDigitYear(int year) { return datePart(bbs::numberToText(year), 3); }

int32_t elapsedFrom(int32_t todayYear, const bbs::Date& today,
                    std::string_view lastOn) {
  const int32_t month = datePart(lastOn, 1);
  const int32_t day = datePart(lastOn, 4);
  const int32_t year = datePart(lastOn, 7);
  int32_t years = todayYear - year;
  if (years < -19) years += 100;
  if (years > 80) years -= 100;
  return 365 * years + 30 * (today.month - month) + (today.day - day);
}

}  // namespace purge
