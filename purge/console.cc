#include "purge/console.h"

#include <string>

#include "common/board/cp437.h"
#include "common/board/failure_line.h"

namespace purge {

namespace {

// The banner's two kinds of frame pause 7200 and 5200 counting steps; 18 of
// the first and 27 of the second come to about half a second in all.
constexpr double kMicrosecondsPerBusyStep = 500000.0 / (18 * 7200 + 27 * 5200);

constexpr char kResetColours[] = "\x1b[0m";

class AnsiConsole : public Console {
 public:
  AnsiConsole(bbs::Terminal& terminal, bbs::Env& env)
      : terminal_(terminal), env_(env) {
    terminal_.setInterruptText(std::string(kResetColours) + "\n");
  }
  ~AnsiConsole() override {
    terminal_.writeOutput(kResetColours);
    terminal_.flushOutput();
  }

  void clearScreen() override { terminal_.writeOutput("\x1b[2J\x1b[H"); }

  void moveCursor(int column, int row) override {
    terminal_.writeOutput("\x1b[" + std::to_string(row) + ";" +
                          std::to_string(column) + "H");
  }

  void setColour(int colour) override {
    // PC colour order is black, blue, green, cyan, red, magenta, brown,
    // grey; ANSI's is black, red, green, yellow, blue, magenta, cyan, white.
    // Light grey is the console's normal colour: the terminal's own default
    // foreground, readable on a light theme as on a dark one.
    if (colour == kLightGrey) {
      terminal_.writeOutput("\x1b[0;39m");
      return;
    }
    static constexpr int kAnsiHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int hue = kAnsiHue[colour & 7];
    const int base = (colour & 8) != 0 ? 90 : 30;
    terminal_.writeOutput("\x1b[0;" + std::to_string(base + hue) + "m");
  }

  void write(std::string_view text) override {
    shown_.clear();
    bbs::appendCp437AsUtf8(shown_, text);
    terminal_.writeOutput(shown_);
  }

  void endLine() override { terminal_.writeOutput("\n"); }

  void pause(int busyCount) override {
    terminal_.flushOutput();
    env_.pause(static_cast<int64_t>(busyCount * kMicrosecondsPerBusyStep));
  }

  bool animated() const override { return true; }
  void flush() override { terminal_.flushOutput(); }
  void writeFailureLine(std::string_view text) override {
    bbs::writeFailureLine(terminal_, bbs::cp437ToUtf8(text));
  }

 private:
  bbs::Terminal& terminal_;
  bbs::Env& env_;      // for the banner's pauses
  std::string shown_;  // the text last written, as shown
};

class PlainConsole : public Console {
 public:
  explicit PlainConsole(bbs::Terminal& terminal) : terminal_(terminal) {}
  ~PlainConsole() override { terminal_.flushOutput(); }

  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void setColour(int) override {}
  void write(std::string_view text) override {
    shown_.clear();
    bbs::appendCp437AsUtf8(shown_, text);
    terminal_.writeOutput(shown_);
  }
  void endLine() override { terminal_.writeOutput("\n"); }
  void pause(int) override {}
  bool animated() const override { return false; }
  void flush() override { terminal_.flushOutput(); }
  void writeFailureLine(std::string_view text) override {
    bbs::writeFailureLine(terminal_, bbs::cp437ToUtf8(text));
  }

 private:
  bbs::Terminal& terminal_;
  std::string shown_;  // the text last written, as shown
};

}  // namespace

std::unique_ptr<Console> makeConsole(bbs::Terminal& terminal, bbs::Env& env) {
  if (terminal.outputIsTerminal()) {
    return std::make_unique<AnsiConsole>(terminal, env);
  }
  return std::make_unique<PlainConsole>(terminal);
}

}  // namespace purge
