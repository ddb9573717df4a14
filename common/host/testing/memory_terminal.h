// A terminal that keeps what is written to it, for tests and fuzzing:
// standard output and error as strings, and whether the output is a
// terminal or a log, as the test sets it.
#ifndef COMMON_HOST_TESTING_MEMORY_TERMINAL_H_
#define COMMON_HOST_TESTING_MEMORY_TERMINAL_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/host/terminal.h"

namespace bbs::testing {

class MemoryTerminal : public Terminal {
 public:
  // Whether standard output is a terminal, as in a sysop's shell, rather
  // than a log file or pipe.
  bool interactive = false;
  std::string output;
  // Standard error, and whether it leads elsewhere than the output: unless
  // set, it does exactly when the output is no terminal.
  std::string errorOutput;
  std::optional<bool> errorSeparate;
  // The text an interrupt would write, as last set.
  std::string interruptText;

  bool outputIsTerminal() override { return interactive; }
  void writeOutput(std::string_view bytes) override { output += bytes; }
  void flushOutput() override {}
  bool errorIsSeparate() override {
    return errorSeparate.value_or(!interactive);
  }
  void writeError(std::string_view bytes) override { errorOutput += bytes; }
  void setInterruptText(std::string_view bytes) override {
    interruptText = bytes;
  }
};

}  // namespace bbs::testing

#endif  // COMMON_HOST_TESTING_MEMORY_TERMINAL_H_
