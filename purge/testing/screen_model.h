// A model of the 80 by 25 PC text screen behind the console, for tests: it
// keeps what each cell shows and where the cursor is, wrapping at column 80
// and scrolling at the bottom as the real screen does.
#ifndef PURGE_TESTING_SCREEN_MODEL_H_
#define PURGE_TESTING_SCREEN_MODEL_H_

#include <array>
#include <string>

#include "purge/console.h"

namespace purge::testing {

class ScreenModel : public Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  ScreenModel() { clearScreen(); }

  void clearScreen() override;
  void moveCursor(int column, int row) override;
  void setColour(int colour) override { colour_ = colour; }
  void write(std::string_view text) override;
  void endLine() override;
  void pause(int busyCount) override { pausedSteps += busyCount; }
  bool animated() const override { return true; }

  // Row `row` (1-based) as text, trailing spaces kept.
  std::string row(int row) const { return rows_[row - 1]; }
  // The colour of the cell at `column`, `row`.
  int colourAt(int column, int row) const {
    return colours_[row - 1][column - 1];
  }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  int colour() const { return colour_; }

  long pausedSteps = 0;

 private:
  void nextRow();

  std::array<std::string, kRows> rows_;
  std::array<std::array<int, kColumns>, kRows> colours_{};
  int column_ = 1;
  int row_ = 1;
  int colour_ = kLightGrey;
};

}  // namespace purge::testing

#endif  // PURGE_TESTING_SCREEN_MODEL_H_
