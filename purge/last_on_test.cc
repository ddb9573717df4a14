#include "purge/last_on.h"

#include <gtest/gtest.h>

namespace purge {
namespace {

struct ElapsedCase {
  bbs::Date today;
  const char* lastOn;
  int32_t expected;
};

TEST(ElapsedFigureTest, BoardReckoning) {
  const ElapsedCase cases[] = {
      {{1993, 3, 7}, "02/20/93", 17},
      {{1993, 2, 3}, "12/28/92", 40},
      {{1993, 3, 7}, "03/07/93", 0},
      {{1993, 3, 7}, "03/08/93", -1},   // a day in the future
      {{2005, 1, 1}, "01/01/04", 365},  // 2005 gives the two-digit year 5
      // Two-digit years are placed in the century around today.
      {{2026, 12, 22}, "12/28/99", 365 * 27 - 6},
      {{2026, 12, 22}, "12/22/46", 365 * 80},   // 1946: 80 years before
      {{2026, 12, 22}, "12/22/45", -365 * 19},  // 2045: 19 years ahead
      {{2026, 12, 22}, "01/01/26", 30 * 11 + 21},
      {{1999, 1, 1}, "01/01/00", -365},  // 2000 is still ahead in 1999
      {{1993, 1, 1}, "01/01/12", -365 * 19},
      {{1993, 1, 1}, "01/01/13", 365 * 80},  // 1913
      // Parts that are no number, or negative, count as 0; year 0 is 2000.
      {{2026, 12, 22}, "", 365 * 26 + 30 * 12 + 22},
      {{2026, 12, 22}, "xx/yy/zz", 365 * 26 + 30 * 12 + 22},
      {{1993, 3, 7}, "", -365 * 7 + 30 * 3 + 7},
      {{1993, 3, 7}, "-1/-5/93", 30 * 3 + 7},
      {{1993, 3, 7}, "3/7/93", -365 * 7 + 30 * 3 + 7},  // "3/", "/9", ""
      {{1993, 3, 7}, " 3/ 7/93", 0},  // leading spaces are skipped
      // Across the turn of a year and of the century; only the digits'
      // places count, not what stands between them.
      {{1994, 1, 2}, "12/31/93", 365 - 30 * 11 - 29},
      {{2000, 1, 1}, "12/31/99", 365 - 30 * 11 - 30},
      {{2000, 1, 1}, "12-31-99", 365 - 30 * 11 - 30},
      {{2001, 3, 1}, "02/28/00", 365 + 30 + 1 - 28},
      {{2026, 12, 22}, "99/99/99", 365 * 27 + 30 * (12 - 99) + 22 - 99},
      {{2026, 12, 22}, "12/22/2", 365 * 24},  // year "2"
      {{2026, 12, 22}, "12/2x/26", 22},       // day "2x" is no number: 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elapsedFigure(c.today, c.lastOn), c.expected)
        << c.lastOn << " seen from " << c.today.month << "/" << c.today.day
        << "/" << c.today.year;
  }
}

}  // namespace
}  // namespace purge
