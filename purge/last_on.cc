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

// Month, day and year of `lastOn` as datePart() reads them at 1, 4 and 7,
// when all six are digits, as in nearly every record: false otherwise.
bool sixDigitDate(std::string_view lastOn, int32_t* month, int32_t* day,
                  int32_t* year) {
  if (lastOn.size() < 8) return false;
  const auto digit = [lastOn](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(lastOn[at])) - '0';
  };
  const uint32_t month10 = digit(0), month1 = digit(1), day10 = digit(3),
                 day1 = digit(4), year10 = digit(6), year1 = digit(7);
  if (month10 > 9 || month1 > 9 || day10 > 9 || day1 > 9 || year10 > 9 ||
      year1 > 9) {
    return false;
  }
  *month = static_cast<int32_t>(month10 * 10 + month1);
  *day = static_cast<int32_t>(day10 * 10 + day1);
  *year = static_cast<int32_t>(year10 * 10 + year1);
  return true;
}

}  // namespace

int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn) {
  return elapsedFrom(twoDigitYear(today.year), today, lastOn);
}

int32_t twoDigitYear(int year) { return datePart(bbs::numberToText(year), 3); }

int32_t elapsedFrom(int32_t todayYear, const bbs::Date& today,
                    std::string_view lastOn) {
  int32_t month = 0, day = 0, year = 0;
  if (!sixDigitDate(lastOn, &month, &day, &year)) {
    month = datePart(lastOn, 1);
    day = datePart(lastOn, 4);
    year = datePart(lastOn, 7);
  }
  int32_t years = todayYear - year;
  if (years < -19) years += 100;
  if (years > 80) years -= 100;
  return 365 * years + 30 * (today.month - month) + (today.day - day);
}

}  // namespace purge
