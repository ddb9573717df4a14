// Interrupts on Windows: one console control handler (Ctrl-C, Ctrl-Break, a
// closed console window) that the host holds back while files are put in
// place and that writes the terminal's interrupt text when it ends the run.
#ifndef COMMON_HOST_CONSOLE_INTERRUPTS_WINDOWS_H_
#define COMMON_HOST_CONSOLE_INTERRUPTS_WINDOWS_H_

#include <windows.h>

#include <string_view>

namespace bbs {

// Holds interrupts back while `hold` is true: one that comes is only
// noted, and the run ends, as an interrupt ends it, when they are let
// through again. The handler is put in place the first time they are held,
// whatever the output is.
void holdConsoleInterrupts(bool hold);

// Makes `bytes` (already shaped for `output`, at most 512 kept) what an
// interrupt writes to `output` before the run ends, and puts the handler in
// place the first time.
void setConsoleInterruptText(HANDLE output, std::string_view bytes);

}  // namespace bbs

#endif  // COMMON_HOST_CONSOLE_INTERRUPTS_WINDOWS_H_
