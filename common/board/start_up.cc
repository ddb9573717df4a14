/*
 * Turns how a run starts or stops into lines on the program's output and a value its caller acts
 * on; nothing here ends the process itself.
 */
#include "common/board/start_up.h"

#include <string>

#include "common/board/version.h"
#include "common/exit_status.h"

namespace bbs {

int showVersion(ProgramOutput& output, std::string_view programName) {
  output.writeLine(versionLine(programName));
  return kSucceeded;
}

bool settleBoardAccount(Env& env, ProgramOutput& output) {
  std::string refusal;
  if (env.settleBoardAccount(&refusal)) return true;
  // Nothing was opened yet, so nothing can have changed.
  output.writeFailureLine(nothingChanged(refusal));
  return false;
}

int reportStop(ProgramOutput& output, const Outcome& outcome) {
  if (!outcome.explanation().empty()) {
    output.writeFailureLine(outcome.explanation());
  }
  // Only the message is held back for a busy board; its number is still returned below.
  if (outcome.errorNumber() != kBoardBusy) {
    output.writeFailureLine(outcome.message());
  }
  return outcome.errorNumber();
}

}  // namespace bbs
