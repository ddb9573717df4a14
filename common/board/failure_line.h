// Failure lines: the lines that say why a run stopped (a run-time stop, a
// file that cannot be replaced, a file not found, a board another run is
// working on). They go to standard output with the rest of the report and,
// where standard error leads elsewhere, to standard error as well, so that a
// report sent to a log cannot hide them from whoever watches the run: cron
// mails what reaches standard error, a service manager logs it. Where both
// meet, on a terminal or in one file, a failure line shows once.
#ifndef BBSDATA_FAILURE_LINE_H_
#define BBSDATA_FAILURE_LINE_H_

#include <string_view>

#include "common/host/terminal.h"

namespace bbs {

// Writes `line` (UTF-8, without a line end) and a line end to standard
// output, flushed, and then to standard error unless that is where the
// output goes.
void writeFailureLine(Terminal& terminal, std::string_view line);

}  // namespace bbs

#endif  // BBSDATA_FAILURE_LINE_H_
