// Outcome: the result of a board-file operation, either success or the
// run-time stop it leads to. A stop carries the board's error number (2 file
// not found, 3 path not found, 5 access denied, 100 read past the last whole
// record, 101 failed write) and a location naming the operation and the file,
// such as "create NAMES.LST". Outcomes travel up to the one place that
// reports them; nothing below that place prints or exits.
#ifndef COMMON_OUTCOME_H_
#define COMMON_OUTCOME_H_

#include <string>
#include <string_view>
#include <utility>

#include "common/exit_status.h"

namespace bbs {

// Board error numbers, as the DOS run-time library reported them. A stop
// may also carry kBoardBusy (exit_status.h): no DOS error, but the status
// that tells a scheduler to try again later.
enum BoardError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kReadPastEnd = 100,
  kWriteFailed = 101,
  // A new file's name is taken already (the host's own, never reported).
  kFileExists = 80,
};

// The line that explains a stop, or refuses a board, before the run changed
// anything: `reason`, then "; nothing was changed." ("NAMES.LST cannot be
// replaced (read-only); nothing was changed."). The one place the sentence
// is made; the layers below the run give the reason alone.
std::string nothingChanged(std::string_view reason);

class [[nodiscard]] Outcome {
 public:
  // Success.
  Outcome() = default;

  // A run-time stop with `errorNumber` (non-zero) at `location`.
  static Outcome Stop(int errorNumber, std::string location) {
    return Outcome(errorNumber, std::move(location));
  }

  bool ok() const { return errorNumber_ == 0; }
  int errorNumber() const { return errorNumber_; }
  const std::string& location() const { return location_; }

  // The same stop with its location replaced; success stays success.
  Outcome at(std::string location) const {
    if (ok()) return Outcome();
    Outcome moved(errorNumber_, std::move(location));
    moved.explanation_ = explanation_;
    moved.reason_ = reason_;
    return moved;
  }

  // The same stop with a line for the sysop, shown before the stop's own,
  // that says what was wrong and what the run had done: "USER.LST has been
  // purged; NAMES.LST could not be replaced (read-only); the next run
  // rebuilds it." Below the board's layer, a few words that say why ("a
  // FIFO, not a file"), for the layer above to put in its line.
  Outcome explained(std::string explanation) const {
    Outcome result = *this;
    if (!ok()) {
      result.explanation_ = std::move(explanation);
      result.reason_.clear();
    }
    return result;
  }

  // The same stop with the reason for the sysop that the layer which found
  // it gives: "NAMES.LST cannot be replaced (read-only)". Until the run,
  // which alone knows what it has changed, says so with explained() (built
  // on reason()), the line is the reason and that nothing was changed
  // (nothingChanged()).
  Outcome withReason(std::string reason) const {
    Outcome result = explained(nothingChanged(reason));
    if (!ok()) result.reason_ = std::move(reason);
    return result;
  }

  const std::string& explanation() const { return explanation_; }
  // The reason withReason() gave, while no other line was given since;
  // empty otherwise.
  const std::string& reason() const { return reason_; }

  // The run-time stop's line: "Runtime error 002 at open USER.LST."
  std::string message() const;

 private:
  Outcome(int errorNumber, std::string location)
      : errorNumber_(errorNumber), location_(std::move(location)) {}

  int errorNumber_ = 0;
  std::string location_;
  std::string explanation_;
  std::string reason_;
};

}  // namespace bbs

#endif  // COMMON_OUTCOME_H_
