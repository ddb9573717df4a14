// TELEGARD-BOARD's start-up: the command line, the board account, the
// board directory, then the loop.
#include <string>

#include "common/board/failure_line.h"
#include "common/board/program_request.h"
#include "common/board/start_up.h"
#include "common/board/status_record.h"
#include "common/drives/board_drives.h"
#include "common/drives/dos_path.h"
#include "common/exit_status.h"
#include "runner/board_loop.h"
#include "runner/command_line.h"
#include "runner/runner.h"

namespace runner {

int runTelegardBoard(const std::vector<std::string>& arguments, bbs::Env& env,
                     bbs::Terminal& terminal) {
  bbs::TerminalOutput output(terminal);
  switch (bbs::programRequest(arguments)) {
    case bbs::ProgramRequest::kVersion:
      return bbs::showVersion(output, "telegard-board");
    case bbs::ProgramRequest::kHelp:
      terminal.writeOutput(kUsage);
      terminal.flushOutput();
      return bbs::kSucceeded;
    case bbs::ProgramRequest::kNone:
      break;
  }
  RunnerSettings settings;
  if (std::string problem; !readCommandLine(arguments, &settings, &problem)) {
    bbs::writeFailureLine(terminal, "Incorrect command line: " + problem + ".");
    terminal.writeOutput(kUsage);
    terminal.flushOutput();
    return bbs::kUsageShown;
  }

  // DOSBox and the maintenance run as the board's account, never as the
  // superuser: the emulator runs whatever the board's side put on its
  // drives.
  if (!bbs::settleBoardAccount(env, output)) return bbs::kNotBoardAccount;
  if (env.runsAsSuperuser()) {
    bbs::writeFailureLine(
        terminal,
        "DOSBox is never started as root: " + env.currentDirectory() +
            " belongs to root, so give the board directory to the account "
            "the board runs as (chown -R), or start telegard-board as that "
            "account; nothing was started.");
    return bbs::kNotBoardAccount;
  }
  std::string statusPath;
  if (!bbs::resolveDosPath(env, bbs::DriveRoot{}, bbs::kStatusFileName,
                           bbs::PathUse::kOpen, &statusPath)
           .ok()) {
    bbs::writeFailureLine(terminal, "STATUS.DAT not found in " +
                                        env.currentDirectory() +
                                        ": telegard-board runs in the board "
                                        "directory; nothing was started.");
    return bbs::kBoardFileUnusable;
  }
  const std::string ownFolder = env.programFolder();
  if (ownFolder.empty()) {
    bbs::writeFailureLine(terminal,
                          "The folder of telegard-board itself, where vacater "
                          "and gaugebar must be, cannot be told; nothing was "
                          "started.");
    return bbs::kProgramNotStarted;
  }

  BoardPrograms programs;
  programs.dosbox = settings.dosbox;
  for (const std::string& file : bbs::namedConfigurationFiles(env)) {
    programs.dosboxArguments.push_back("-conf");
    programs.dosboxArguments.push_back(file);
  }
  programs.vacater = ownFolder + "vacater";
  programs.vacaterArguments = settings.vacaterArguments;
  programs.gaugebar = ownFolder + "gaugebar";
  programs.gaugebarArguments = settings.gaugebarArguments;
  env.watchStopRequests();
  return keepBoardRunning(env, terminal, programs);
}

}  // namespace runner
