#include "common/board/failure_line.h"

#include <string>

namespace bbs {

void writeFailureLine(Terminal& terminal, std::string_view line) {
  const std::string ended = std::string(line) + "\n";
  terminal.writeOutput(ended);
  // The report so far reaches its log before the line reaches the error
  // stream, so that where both are read together they stay in order.
  terminal.flushOutput();
  if (terminal.errorIsSeparate()) terminal.writeError(ended);
}

}  // namespace bbs
