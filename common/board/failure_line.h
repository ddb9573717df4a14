// Failure lines: the lines that say why a run stopped (a run-time stop, a
// file that cannot be replaced, a file not found, a board another run is
// working on). They go to standard output with the rest of the report and,
// where standard error leads elsewhere, to standard error as well, so that a
// report sent to a log cannot hide them from whoever watches the run: cron
// mails what reaches standard error, a service manager logs it. Where both
// meet, on a terminal or in one file, a failure line shows once.
//
// A failure line names host paths, file names and lines of the emulator's
// configuration, which the board's side may have chosen; none of their
// bytes may drive the terminal that shows the line, nor the mail or log
// that keeps it.
#ifndef COMMON_BOARD_FAILURE_LINE_H_
#define COMMON_BOARD_FAILURE_LINE_H_

#include <string>
#include <string_view>

#include "common/host/terminal.h"

namespace bbs {

// Writes `line` (UTF-8, without a line end), as printableText() shows it,
// and a line end to standard output, flushed, and then to standard error
// unless that is where the output goes. Text from the board's own files is
// converted to UTF-8 (cp437.h) before it is put in a line.
void writeFailureLine(Terminal& terminal, std::string_view line);

// `text` as it may be shown on a terminal: UTF-8 without control
// characters stays as it is; a control character (below 0x20, DEL, or
// U+0080 to U+009F) and every byte that is not part of well-formed UTF-8
// becomes "\xNN" with two capital hex digits, as does a backslash that
// could be read as the start of one.
std::string printableText(std::string_view text);

}  // namespace bbs

#endif  // COMMON_BOARD_FAILURE_LINE_H_
