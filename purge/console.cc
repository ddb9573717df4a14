#include "purge/console.h"

#include <optional>
#include <string>

#include "common/board/cp437.h"
#include "common/board/failure_line.h"

namespace purge {

namespace {

// The banner's two kinds of frame pause 7200 and 5200 counting steps; 18 of
// the first and 27 of the second come to about half a second in all.
constexpr double kMicrosecondsPerBusyStep = 500000.0 / (18 * 7200 + 27 * 5200);

constexpr char kResetColours[] = "\x1b[0m";

// What both consoles share: CP437 text shown in UTF-8 on the terminal's
// standard output. The text is converted straight into the console's own
// buffer and handed to the terminal a few thousand bytes at a time, so that
// a line costs one conversion and no call further down.
class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(bbs::Terminal& terminal) : terminal_(terminal) {
    shown_.reserve(2 * kHandOverSize);
  }

  void write(std::string_view text) override {
    bbs::appendCp437AsUtf8(shown_, text);
    handOverWhenFull();
  }

  void writeLine(std::string_view text) override {
    bbs::appendCp437AsUtf8(shown_, text);
    shown_.push_back('\n');
    handOverWhenFull();
  }

  void endLine() override {
    shown_.push_back('\n');
    handOverWhenFull();
  }

  void flush() override {
    handOver();
    terminal_.flushOutput();
  }

  void writeFailureLine(std::string_view text) override {
    handOver();
    bbs::writeFailureLine(terminal_, text);
  }

 protected:
  // Appends `bytes`, already as the terminal takes them (an escape
  // sequence), to what is shown.
  void writeShown(std::string_view bytes) { shown_.append(bytes); }

  // Hands everything written so far to the terminal.
  void handOver() {
    terminal_.writeOutput(shown_);
    shown_.clear();
  }

  bbs::Terminal& terminal_;

 private:
  static constexpr size_t kHandOverSize = 4096;

  void handOverWhenFull() {
    if (shown_.size() >= kHandOverSize) handOver();
  }

  std::string shown_;  // the text written since the last hand-over, as shown
};

class AnsiConsole : public TerminalConsole {
 public:
  AnsiConsole(bbs::Terminal& terminal, bbs::Env& env)
      : TerminalConsole(terminal), env_(env) {
    terminal_.setInterruptText(std::string(kResetColours) + "\n");
  }
  ~AnsiConsole() override {
    writeShown(kResetColours);
    flush();
  }

  void clearScreen() override { writeShown("\x1b[2J\x1b[H"); }

  void moveCursor(int column, int row) override {
    writeShown("\x1b[" + std::to_string(row) + ";" + std::to_string(column) +
               "H");
  }

  void setColour(int colour) override {
    // PC colour order is black, blue, green, cyan, red, magenta, brown,
    // grey; ANSI's is black, red, green, yellow, blue, magenta, cyan, white.
    // Light grey is the console's normal colour: the terminal's own default
    // foreground, readable on a light theme as on a dark one.
    if (colour == kLightGrey) {
      writeShown("\x1b[0;39m");
      return;
    }
    static constexpr int kAnsiHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int hue = kAnsiHue[colour & 7];
    const int base = (colour & 8) != 0 ? 90 : 30;
    writeShown("\x1b[0;" + std::to_string(base + hue) + "m");
  }

  void pause(int busyCount) override {
    flush();
    env_.pause(static_cast<int64_t>(busyCount * kMicrosecondsPerBusyStep));
  }

  bool animated() const override { return true; }

 private:
  bbs::Env& env_;  // for the banner's pauses
};

class PlainConsole : public TerminalConsole {
 public:
  explicit PlainConsole(bbs::Terminal& terminal) : TerminalConsole(terminal) {}
  ~PlainConsole() override { flush(); }

  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void setColour(int) override {}
  void pause(int) override {}
  bool animated() const override { return false; }
};

}  // namespace

namespace {

// Whether the sysop asked for no colours: NO_COLOR set to anything but the
// empty text, or a terminal that says it is dumb (TERM=dumb, as Emacs'
// shell and some serial consoles set it).
bool plainAskedFor(bbs::Env& env) {
  const std::optional<std::string> noColour =
      env.environmentVariable("NO_COLOR");
  return (noColour && !noColour->empty()) ||
         env.environmentVariable("TERM") == "dumb";
}

}  // namespace

std::unique_ptr<Console> makeConsole(bbs::Terminal& terminal, bbs::Env& env) {
  if (terminal.outputIsTerminal() && !plainAskedFor(env)) {
    return std::make_unique<AnsiConsole>(terminal, env);
  }
  return std::make_unique<PlainConsole>(terminal);
}

}  // namespace purge
