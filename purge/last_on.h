// Days since a caller was last on, from the last-on date USER.LST stores as
// MM/DD/YY, by the board's reckoning: 365 a year and 30 a month, with no
// borrowing.
#ifndef PURGE_LAST_ON_H_
#define PURGE_LAST_ON_H_

#include <cstdint>
#include <string_view>

#include "common/host/env.h"

namespace purge {

// Days since `lastOn` (MM/DD/YY). The two-digit last-on year is placed in
// the hundred years from 80 years before today's year to 19 years after
// it, so that a caller last seen in 1999 counts as gone long ago. A date
// part that is not a number, or is negative, counts as 0.
int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn);

// Characters 3 and 4 of the four-digit `year`: 1993 gives 93, 2005 gives 5.
int32_t twoDigitYear(int year);

// As elapsedFigure(), with today's two-digit year `todayYear` worked out
// once (twoDigitYear()), for a pass over every user.
int32_t elapsedFrom(int32_t todayYear, const bbs::Date& today,
                    std::string_view lastOn);

}  // namespace purge

#endif  // PURGE_LAST_ON_H_
