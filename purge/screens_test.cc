/*
 * Runs both screens against a ScreenModel and checks the text, colours and cursor they leave. The
 * usage test draws the banner first, because its row numbers hold only from where the banner ends.
 */
#include "purge/screens.h"

#include <gtest/gtest.h>

#include "purge/testing/screen_model.h"

namespace purge {
namespace {

std::string padded(const std::string& text) {
  // Expected rows are 80 columns wide. Longer text would wrap the unsigned subtraction to a huge
  // count, and the string constructor would throw.
  return text + std::string(80 - text.size(), ' ');
}

TEST(BannerTest, FinalFrameAndCursorOnRowSeven) {
  testing::ScreenModel screen;
  // Column comes first, then row: this text lands on row 20, which the banner does not write to,
  // so only clearing can empty it.
  screen.moveCursor(10, 20);
  screen.write("left over from before");
  showBanner(screen);
  EXPECT_EQ(screen.row(1), padded(""));
  EXPECT_EQ(screen.row(2), padded(""));
  EXPECT_EQ(screen.row(3),
            padded(std::string(17, ' ') + " Telegard Vacater v1.30 Standard"));
  EXPECT_EQ(screen.row(4), padded(""));
  EXPECT_EQ(screen.row(5),
            padded(std::string(19, ' ') + "Inactive user purge and re-index"));
  EXPECT_EQ(screen.row(6), padded(""));
  EXPECT_EQ(screen.row(20), padded(""));  // the screen was cleared
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.colour(), kLightGrey);
  EXPECT_EQ(screen.colourAt(19, 3), kLightMagenta);
  EXPECT_EQ(screen.colourAt(20, 5), kLightBlue);
  // Columns 1 to 18 make 18 title steps, and 46 down to 20 make 27 steps.
  EXPECT_EQ(screen.pausedSteps, 18 * 7200 + 27 * 5200);
}

TEST(UsageTest, FollowsTheBannerFromRowSeven) {
  testing::ScreenModel screen;
  showBanner(screen);
  showUsage(screen);
  EXPECT_EQ(screen.row(7), padded(""));
  EXPECT_EQ(screen.row(8),
            padded("      Vacater must be run from the same directory as"));
  EXPECT_EQ(screen.row(9),
            padded("     your Telegard v2.5 'STATUS.DAT' file is located in."));
  // The red text starts with its space at column 24 and ends with the quote at column 36, so
  // column 37 is grey again.
  EXPECT_EQ(screen.colourAt(24, 9), kLightRed);
  EXPECT_EQ(screen.colourAt(37, 9), kLightGrey);
  EXPECT_EQ(screen.colourAt(30, 15), kLightGreen);
  // 18 lines from row 7 end on row 24; the cursor waits on row 25, so the
  // banner stays on the screen.
  EXPECT_EQ(screen.row(22),
            padded("   this will also attempt to re-write your NAMES.LST and "
                   "STATUS.DAT files>"));
  EXPECT_EQ(screen.row(23), padded(""));
  EXPECT_EQ(screen.row(24),
            padded("   Add \"-P\" to see who would be deleted, changing "
                   "nothing."));
  EXPECT_EQ(screen.colourAt(8, 24), kLightGrey);
  EXPECT_EQ(screen.row(3),
            padded(std::string(17, ' ') + " Telegard Vacater v1.30 Standard"));
  EXPECT_EQ(screen.cursorRow(), 25);
}

}  // namespace
}  // namespace purge
