// TELEGARD-BOARD's command line: "[--dosbox PROGRAM] DAYS BULLETIN [-K]",
// read whole before anything starts, so that a mistake shows when the sysop
// starts the runner rather than at the first nightly event.
#ifndef RUNNER_COMMAND_LINE_H_
#define RUNNER_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct RunnerSettings {
  // The emulator: a path, or a name looked up on PATH.
  std::string dosbox = "dosbox";
  // VACATER's arguments, the days first and "-K" after them for kill mode.
  std::vector<std::string> vacaterArguments;
  // GAUGEBAR's argument, the bulletin number.
  std::vector<std::string> gaugebarArguments;
};

// Reads `arguments` (the program's name left out, no request for help or
// the version among them): "--dosbox PROGRAM" (or "--dosbox=PROGRAM")
// anywhere, then the days as VACATER takes them (a number of 16 bits), the
// bulletin number as GAUGEBAR takes it (its first two characters letters or
// digits), and "-K" or "-k" for kill mode. False, with what is wrong in a
// few words in `*problem` ("the days must be a number"), otherwise.
bool readCommandLine(const std::vector<std::string>& arguments,
                     RunnerSettings* settings, std::string* problem);

// The usage screen shown with --help and after a wrong command line.
extern const std::string_view kUsage;

}  // namespace runner

#endif  // RUNNER_COMMAND_LINE_H_
