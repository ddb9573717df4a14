// The signals that interrupt a run on a POSIX host: Ctrl-C, a stop request,
// a hang-up and a quit. The host holds them back while files are put in
// place; the terminal puts its colours back when one ends the run.
#ifndef COMMON_HOST_INTERRUPT_SIGNALS_POSIX_H_
#define COMMON_HOST_INTERRUPT_SIGNALS_POSIX_H_

#include <signal.h>

namespace bbs {

inline constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace bbs

#endif  // COMMON_HOST_INTERRUPT_SIGNALS_POSIX_H_
