// Where a program writes what its start and its stop say: the lines of its
// report and its failure lines (failure_line.h). The purge writes them
// through its console, which shows what it holds first; the bulletin
// straight to the terminal (TerminalOutput).
#ifndef COMMON_BOARD_PROGRAM_OUTPUT_H_
#define COMMON_BOARD_PROGRAM_OUTPUT_H_

#include <string>
#include <string_view>

#include "common/board/failure_line.h"
#include "common/host/terminal.h"

namespace bbs {

class ProgramOutput {
 public:
  virtual ~ProgramOutput() = default;

  // Writes `text` and a line end to standard output, as a line of the
  // report. Written to by the start-up in ASCII alone, which every
  // program's output shows as it is.
  virtual void writeLine(std::string_view text) = 0;

  // Writes `text` (UTF-8) as a failure line: everything so far shown
  // first, and to standard error as well where that leads elsewhere.
  virtual void writeFailureLine(std::string_view text) = 0;
};

// The output straight onto `terminal`, each line flushed as it is written.
class TerminalOutput : public ProgramOutput {
 public:
  explicit TerminalOutput(Terminal& terminal) : terminal_(terminal) {}

  void writeLine(std::string_view text) override {
    terminal_.writeOutput(std::string(text) + "\n");
    terminal_.flushOutput();
  }
  void writeFailureLine(std::string_view text) override {
    bbs::writeFailureLine(terminal_, text);
  }

 private:
  Terminal& terminal_;
};

}  // namespace bbs

#endif  // COMMON_BOARD_PROGRAM_OUTPUT_H_
