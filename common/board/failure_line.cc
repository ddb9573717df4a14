#include "common/board/failure_line.h"

#include <string>

namespace bbs {

void writeFailureLine(Env& env, std::string_view line) {
  const std::string ended = std::string(line) + "\n";
  env.writeOutput(ended);
  // The report so far reaches its log before the line reaches the error
  // stream, so that where both are read together they stay in order.
  env.flushOutput();
  if (env.errorIsSeparate()) env.writeError(ended);
}

}  // namespace bbs
