#include "runner/board_loop.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/board/failure_line.h"
#include "common/drives/dos_path.h"
#include "common/exit_status.h"

namespace runner {

namespace {

// How often a pause looks whether a stop was asked for.
constexpr int64_t kStopCheckInterval = 100'000;

void writeLogLine(bbs::Terminal& terminal, const std::string& line) {
  terminal.writeOutput(bbs::printableText(line) + "\n");
  terminal.flushOutput();
}

// The flag's host path when it is there. Looked up afresh each time, as
// DOSBox names it, whatever case it has on the host.
std::optional<std::string> findFlag(bbs::Env& env) {
  std::string hostPath;
  if (!bbs::resolveDosPath(env, bbs::DriveRoot{}, kFlagName,
                           bbs::PathUse::kOpen, &hostPath)
           .ok()) {
    return std::nullopt;
  }
  return hostPath;
}

// What a program's end is called in the lines: "vacater ended 0",
// "vacater could not be started (No such file or directory)".
std::string endText(const std::string& name, const bbs::Env::ProgramEnd& end) {
  if (!end.started) return name + " could not be started (" + end.failure + ")";
  return name + " ended " + std::to_string(end.status);
}

// The maintenance: VACATER, and GAUGEBAR when VACATER ended 0 and no stop
// came meanwhile. What they ended with, for the log line.
struct Maintenance {
  std::string report;
  bool stopped = false;
};

Maintenance runMaintenance(bbs::Env& env, const BoardPrograms& programs) {
  const bbs::Env::ProgramEnd vacater =
      env.runProgram(programs.vacater, programs.vacaterArguments);
  Maintenance done{endText("vacater", vacater)};
  if (env.stopRequested()) {
    done.stopped = true;
    return done;
  }
  if (!vacater.started || vacater.status != 0) {
    done.report += ", so gaugebar was not run";
    return done;
  }
  const bbs::Env::ProgramEnd gaugebar =
      env.runProgram(programs.gaugebar, programs.gaugebarArguments);
  done.report += ", " + endText("gaugebar", gaugebar);
  done.stopped = env.stopRequested();
  return done;
}

// Runs the maintenance for the flag at `flagPath` and removes the flag.
// The log line's start in `*line`; a status to end with when the run must
// end, else nothing.
std::optional<int> handleEvent(bbs::Env& env, bbs::Terminal& terminal,
                               const BoardPrograms& programs,
                               const std::string& flagPath,
                               const std::string& lead, std::string* line) {
  const Maintenance maintenance = runMaintenance(env, programs);
  if (maintenance.stopped) {
    writeLogLine(terminal, "Stopped as asked during the nightly event: " +
                               maintenance.report + "; " + kFlagName +
                               " is kept, so the maintenance runs again when "
                               "the board is next started.");
    return bbs::kSucceeded;
  }
  if (bbs::Outcome removed = env.removeFile(flagPath); !removed.ok()) {
    bbs::writeFailureLine(
        terminal, lead + maintenance.report + "; but " + flagPath +
                      " could not be removed (error " +
                      std::to_string(removed.errorNumber()) +
                      "), so the board is not started again: remove it, "
                      "then start telegard-board.");
    return bbs::kFlagNotRemoved;
  }
  env.syncFolder(env.currentDirectory());
  *line = lead + maintenance.report;
  return std::nullopt;
}

// Pauses for `microseconds`, or less when a stop is asked for meanwhile.
void pauseUnlessStopped(bbs::Env& env, int64_t microseconds) {
  while (microseconds > 0 && !env.stopRequested()) {
    const int64_t step = std::min(microseconds, kStopCheckInterval);
    env.pause(step);
    microseconds -= step;
  }
}

}  // namespace

std::string secondsText(int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  if (microseconds >= 9'950'000) {
    return std::to_string((microseconds + 500'000) / 1'000'000) + " s";
  }
  // Hundredths below a second, where the maintenance of a small board
  // lies; tenths above.
  const bool hundredths = microseconds < 995'000;
  const int64_t unit = hundredths ? 10'000 : 100'000;
  const int64_t parts = (microseconds + unit / 2) / unit;
  const int64_t perSecond = hundredths ? 100 : 10;
  std::string fraction = std::to_string(parts % perSecond);
  if (hundredths && fraction.size() < 2) fraction = "0" + fraction;
  return std::to_string(parts / perSecond) + "." + fraction + " s";
}

int keepBoardRunning(bbs::Env& env, bbs::Terminal& terminal,
                     const BoardPrograms& programs) {
  // An event whose maintenance never ran (the host went down, the runner
  // was stopped) runs before the board starts.
  if (const std::optional<std::string> flag = findFlag(env)) {
    std::string line;
    if (std::optional<int> status = handleEvent(
            env, terminal, programs, *flag,
            std::string("Nightly event left from before the start: "), &line)) {
      return *status;
    }
    writeLogLine(terminal, line + "; starting the board.");
  }
  int64_t nextPause = kFirstPause;
  // The line of the event just handled, finished when DOSBox starts again
  // with the time the board was offline.
  std::optional<std::string> eventLine;
  int64_t endedAt = 0;
  for (;;) {
    if (env.stopRequested()) {
      writeLogLine(terminal, eventLine ? *eventLine +
                                             "; stopped as asked, so the "
                                             "board was not started again."
                                       : "Stopped as asked before DOSBox "
                                         "was started again.");
      return bbs::kSucceeded;
    }
    const int64_t startedAt = env.steadyMicroseconds();
    if (eventLine) {
      writeLogLine(terminal, *eventLine + "; the board was offline " +
                                 secondsText(startedAt - endedAt) + ".");
      eventLine.reset();
    }
    const bbs::Env::ProgramEnd dosbox =
        env.runProgram(programs.dosbox, programs.dosboxArguments);
    endedAt = env.steadyMicroseconds();
    if (!dosbox.started) {
      bbs::writeFailureLine(
          terminal, "DOSBox could not be started: " + programs.dosbox + ": " +
                        dosbox.failure + ".");
      return bbs::kProgramNotStarted;
    }
    const std::string dosboxEnd =
        "DOSBox ended " + std::to_string(dosbox.status);
    // Asked to stop, the runner starts nothing more, maintenance included.
    if (env.stopRequested()) {
      writeLogLine(terminal, "Stopped as asked: " + dosboxEnd + ".");
      return bbs::kSucceeded;
    }
    if (const std::optional<std::string> flag = findFlag(env)) {
      std::string line;
      const std::string lead = dosbox.status == 0
                                   ? std::string("Nightly event: ")
                                   : "Nightly event (" + dosboxEnd + "): ";
      if (std::optional<int> status =
              handleEvent(env, terminal, programs, *flag, lead, &line)) {
        return *status;
      }
      eventLine = line;
      nextPause = kFirstPause;
      continue;
    }
    if (dosbox.status == 0) {
      writeLogLine(terminal,
                   dosboxEnd + " without NIGHTLY.FLG: the board was quit.");
      return bbs::kSucceeded;
    }
    if (endedAt - startedAt > kSteadyRun) nextPause = kFirstPause;
    writeLogLine(terminal, dosboxEnd +
                               " without NIGHTLY.FLG; starting it again in " +
                               std::to_string(nextPause / 1'000'000) + " s.");
    pauseUnlessStopped(env, nextPause);
    nextPause = std::min(nextPause * 2, kLongestPause);
  }
}

}  // namespace runner
