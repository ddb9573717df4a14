/*
 * Keeps characters and colours in two parallel grids, addressed by a 1-based cursor. Writing and
 * ending a line both advance through nextRow, which scrolls once the cursor is on the last row.
 */
#include "purge/testing/screen_model.h"

namespace purge::testing {

void ScreenModel::clearScreen() {
  for (auto& row : rows_) row.assign(kColumns, ' ');
  for (auto& row : colours_) row.fill(colour_);
  column_ = 1;
  row_ = 1;
}

void ScreenModel::moveCursor(int column, int row) {
  column_ = column;
  row_ = row;
}

void ScreenModel::write(std::string_view text) {
  for (char c : text) {
    rows_[row_ - 1][column_ - 1] = c;
    colours_[row_ - 1][column_ - 1] = colour_;
    // The wrap comes at once: filling column 80 of row 25 scrolls before another character
    // arrives.
    if (++column_ > kColumns) {
      column_ = 1;
      nextRow();
    }
  }
}

void ScreenModel::endLine() {
  column_ = 1;
  nextRow();
}

void ScreenModel::nextRow() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  for (int i = 1; i < kRows; ++i) {
    rows_[i - 1] = rows_[i];
    colours_[i - 1] = colours_[i];
  }
  rows_[kRows - 1].assign(kColumns, ' ');
}

}  // namespace purge::testing
