/*
 * Turns the arguments into RunnerSettings in two passes: the first takes out the --dosbox option
 * and gathers the rest in order, the second checks that rest as days, bulletin number and an
 * optional -K. The first problem found ends the reading with false and a message without a full
 * stop, for the caller to place in its own sentence. The settings are for use only after true, as
 * the program is stored before the other checks are made.
 */
#include "runner/command_line.h"

#include "common/board/board_files.h"
#include "common/board/program_request.h"
#include "common/board/text_field.h"

namespace runner {

const std::string_view kUsage =
    "Usage: telegard-board [--dosbox PROGRAM] DAYS BULLETIN [-K]\n"
    "  Run from the board directory, the one that holds STATUS.DAT: keeps\n"
    "  the board running in DOSBox (one -conf for each file DOSBOX_CONF\n"
    "  names). When DOSBox ends and the board's event has left NIGHTLY.FLG,\n"
    "  runs vacater DAYS [-K] and then gaugebar BULLETIN, removes the flag\n"
    "  and starts DOSBox again; DOSBox ending 0 without the flag ends it.\n"
    "  telegard-board 160 5            purge after 160 days, bulletin 5\n"
    "  telegard-board --dosbox /usr/local/bin/dosbox 160 5 -K\n"
    "  telegard-board --version        prints the version\n";

namespace {

constexpr std::string_view kDosboxOption = "--dosbox";

}  // namespace

bool readCommandLine(const std::vector<std::string>& arguments,
                     RunnerSettings* settings, std::string* problem) {
  std::vector<std::string> positional;
  bool dosboxGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // `option` serves only for comparing; the program's name is taken from the argument itself, so
    // its spelling is kept.
    const std::string option = bbs::plainOption(arguments[i]);
    std::string program;
    if (option == kDosboxOption) {
      if (i + 1 == arguments.size()) {
        *problem = "--dosbox needs the program that starts DOSBox";
        return false;
      }
      program = arguments[++i];
    } else if (option.starts_with(std::string(kDosboxOption) + "=")) {
      program = arguments[i].substr(arguments[i].find('=') + 1);
    } else {
      // An option not known here lands among these and is left to the checks below: `160 5 --foo`
      // is refused because its third word is not -K.
      positional.push_back(arguments[i]);
      continue;
    }
    if (dosboxGiven) {
      *problem = "--dosbox is given twice";
      return false;
    }
    if (program.empty()) {
      *problem = "--dosbox needs the program that starts DOSBox";
      return false;
    }
    dosboxGiven = true;
    settings->dosbox = program;
  }
  if (positional.size() < 2 || positional.size() > 3) {
    *problem = "the days and the bulletin number are needed, and -K may follow";
    return false;
  }
  if (bbs::textToInt16(positional[0]).errorPosition != 0) {
    *problem = "the days must be a number, as vacater takes it";
    return false;
  }
  if (bbs::bulletinNumberOf(positional[1]).empty()) {
    *problem =
        "the bulletin number must be letters or digits, as gaugebar "
        "takes it";
    return false;
  }
  if (positional.size() == 3 && bbs::plainOption(positional[2]) != "-k") {
    *problem = "only -K may follow the bulletin number";
    return false;
  }
  settings->vacaterArguments = {positional[0]};
  // Written out rather than copied, so -k typed in lower case reaches vacater as -K.
  if (positional.size() == 3) settings->vacaterArguments.push_back("-K");
  settings->gaugebarArguments = {positional[1]};
  return true;
}

}  // namespace runner
