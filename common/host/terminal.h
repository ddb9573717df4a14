// Terminal: where a run's report goes, behind one small interface:
// standard output, buffered, and standard error, each written without ever
// stopping the work, and the text that puts the terminal's colours back
// should the run be interrupted. One file per host platform implements it;
// tests substitute a fake that keeps what was written.
#ifndef COMMON_HOST_TERMINAL_H_
#define COMMON_HOST_TERMINAL_H_

#include <string_view>

namespace bbs {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Whether standard output is a terminal rather than a file or pipe (on
  // Windows: a console that takes escape sequences).
  virtual bool outputIsTerminal() = 0;
  // Appends bytes to standard output (buffered until flushOutput()). The
  // output never stops the work: once a write to it fails (a reader that
  // went away, a closed descriptor) the rest is dropped and the run goes on.
  virtual void writeOutput(std::string_view bytes) = 0;
  // Sends everything appended so far on its way.
  virtual void flushOutput() = 0;
  // Whether standard error leads somewhere other than standard output: not
  // the same terminal, file or pipe. A line written to both then shows
  // once wherever they meet.
  virtual bool errorIsSeparate() = 0;
  // Writes bytes to standard error at once, unbuffered. Like the output, it
  // never stops the work: a failed write is dropped.
  virtual void writeError(std::string_view bytes) = 0;
  // Bytes written to standard output should the program be interrupted, so
  // that an interrupted run leaves the terminal's colours as it found them;
  // a few hundred bytes at most (longer texts are cut).
  virtual void setInterruptText(std::string_view bytes) = 0;

  // The host's own standard output and error. Never null; lives as long as
  // the program, and what was written and never flushed still goes out at
  // its end.
  static Terminal* Default();
};

}  // namespace bbs

#endif  // COMMON_HOST_TERMINAL_H_
