// The sysop's console: an 80-column text screen with the 16 PC colours,
// reached through a handful of operations. On a terminal it speaks ANSI and
// animates; into a file or pipe, or where the sysop asks for no colours
// (NO_COLOR, TERM=dumb), it writes plain lines with no escape
// sequences and no pauses. Text is the board's CP437 and is shown in UTF-8,
// control bytes as their glyphs, so a caller's name can never drive the
// terminal.
#ifndef PURGE_CONSOLE_H_
#define PURGE_CONSOLE_H_

#include <memory>
#include <string_view>

#include "common/board/program_output.h"
#include "common/host/env.h"
#include "common/host/terminal.h"

namespace purge {

// PC text colours by number.
enum Colour : int {
  kLightGrey = 7,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightRed = 12,
  kLightMagenta = 13,
};

// The start-up's lines (start_up.h) go through the console too, as the
// program's output.
class Console : public bbs::ProgramOutput {
 public:
  virtual void clearScreen() = 0;
  // Moves the cursor to the 1-based `column` and `row`.
  virtual void moveCursor(int column, int row) = 0;
  // Sets the colour of the text that follows, 0 to 15.
  virtual void setColour(int colour) = 0;
  // Writes CP437 `text` at the cursor; text reaching column 80 continues on
  // the next row.
  virtual void write(std::string_view text) = 0;
  // Moves to the start of the next row.
  virtual void endLine() = 0;
  // The banner's pause between frames, `busyCount` counting steps long.
  virtual void pause(int busyCount) = 0;
  // Whether the screen animates: false when the output is a plain log.
  virtual bool animated() const = 0;
  // Sends everything written so far on its way (to the terminal, a pipe or
  // a log file), so that a run ended at any moment has shown it.
  virtual void flush() {}

  // Writes CP437 `text` and moves to the start of the next row, as write()
  // and endLine() do, in one step.
  void writeLine(std::string_view text) override {
    write(text);
    endLine();
  }

  // Writes `text` as a line that says why the run stopped, everything so
  // far flushed, and also sends it to standard error where that leads
  // elsewhere than the console (see common/board/failure_line.h). Unlike
  // the report's own lines, `text` is UTF-8, as the host names the paths in
  // it; text from the board's files in it was converted from CP437 first.
  void writeFailureLine(std::string_view text) override { writeLine(text); }
};

// The console on `terminal`'s standard output: ANSI when it is a terminal,
// plain lines otherwise, and also on a terminal when `env` has NO_COLOR set
// and not empty or TERM set to "dumb"; the banner pauses through `env`. The
// terminal's colours are restored when it is destroyed or the program is
// interrupted.
std::unique_ptr<Console> makeConsole(bbs::Terminal& terminal, bbs::Env& env);

}  // namespace purge

#endif  // PURGE_CONSOLE_H_
