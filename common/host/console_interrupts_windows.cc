#include "common/host/console_interrupts_windows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace bbs {

namespace {

// What the console control handler writes when the run is interrupted. It
// runs on a thread of its own at any moment, so it reads only a copy made
// ready before it is published, never anything the run goes on changing.
struct InterruptText {
  HANDLE output = nullptr;
  DWORD length = 0;
  char bytes[512] = {};
};

// Two copies, so that a new text is written into the one the handler is
// not reading.
InterruptText interruptTexts[2];
std::atomic<const InterruptText*> publishedInterruptText{nullptr};
bool handlerInstalled = false;

// While the run holds interrupts back, one that comes is only noted, and
// the run ends when it lets them through again.
std::atomic<bool> interruptsHeld{false};
std::atomic<bool> interruptWaiting{false};

BOOL WINAPI onInterrupt(DWORD) {
  if (interruptsHeld.load()) {
    interruptWaiting.store(true);
    return TRUE;
  }
  const InterruptText* text =
      publishedInterruptText.load(std::memory_order_acquire);
  if (text != nullptr) {
    DWORD written = 0;
    ::WriteFile(text->output, text->bytes, text->length, &written, nullptr);
  }
  return FALSE;  // and let Windows end the program
}

// Puts the handler in place once, the first time the run needs it: to
// hold interrupts back or to write the interrupt text. Without it, Ctrl-C
// would end a run whose output is a file while it puts files in place.
void installHandler() {
  if (!handlerInstalled) {
    handlerInstalled = ::SetConsoleCtrlHandler(onInterrupt, TRUE) != 0;
  }
}

}  // namespace

void holdConsoleInterrupts(bool hold) {
  if (hold) {
    installHandler();
  }
  interruptsHeld.store(hold);
  if (!hold && interruptWaiting.exchange(false)) {
    onInterrupt(CTRL_C_EVENT);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
  }
}

void setConsoleInterruptText(HANDLE output, std::string_view bytes) {
  const InterruptText* published =
      publishedInterruptText.load(std::memory_order_acquire);
  InterruptText& text =
      published == &interruptTexts[0] ? interruptTexts[1] : interruptTexts[0];
  text.output = output;
  text.length = static_cast<DWORD>(std::min(bytes.size(), sizeof text.bytes));
  std::memcpy(text.bytes, bytes.data(), text.length);
  publishedInterruptText.store(&text, std::memory_order_release);
  installHandler();
}

}  // namespace bbs
