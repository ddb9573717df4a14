// GAUGEBAR's start-up: the command line, STATUS.DAT, and the two bulletin
// copies put in place whole.
#include <string_view>
#include <utility>

#include "bulletin/bulletin.h"
#include "bulletin/report.h"
#include "bulletin/text_shaping.h"
#include "bulletin/twin_writer.h"
#include "common/board/board_files.h"
#include "common/board/program_request.h"
#include "common/board/replacement.h"
#include "common/board/start_up.h"
#include "common/board/status_record.h"
#include "common/drives/board_drives.h"
#include "common/drives/dos_board_files.h"
#include "common/drives/dos_path.h"
#include "common/host/folder_listings.h"

namespace bulletin {

namespace {

// The short usage that follows the stop when help is asked for.
constexpr std::string_view kUsage =
    "Usage: gaugebar N\n"
    "  Run from the board directory, the one that holds STATUS.DAT: writes\n"
    "  the disk usage bulletin N (letters and digits, at most two) as\n"
    "  BULLETN.ANS and BULLETN.MSG in the bulletin directory STATUS.DAT\n"
    "  names. Prints nothing when it succeeds.\n"
    "  gaugebar 5          writes BULLET5.ANS and BULLET5.MSG\n"
    "  gaugebar --version  prints the version\n";

int halt(bbs::ProgramOutput& output, const std::string& reason,
         int exitStatus) {
  output.writeFailureLine(reason + ". Program HALTED!!");
  return exitStatus;
}

// Where the bulletin's two copies go: BULLETn.ANS and BULLETn.MSG for
// bulletin `number` in DOS directory `directory`, their contents empty.
bbs::Outcome findBulletinCopies(bbs::Env& env, const bbs::DriveRoot& root,
                                const std::string& directory,
                                const std::string& number,
                                std::vector<bbs::ReplacedFile>* copies) {
  for (const char* extension :
       {bbs::kAnsiBulletinExtension, bbs::kPlainBulletinExtension}) {
    const std::string fileName = bbs::bulletinFileName(number, extension);
    std::string hostPath;
    const bbs::Outcome outcome = bbs::resolveDosPath(
        env, root, directory + fileName, bbs::PathUse::kCreate, &hostPath);
    if (!outcome.ok()) {
      return explainedDrive(root, directory, outcome).at("create " + fileName);
    }
    copies->push_back({hostPath, fileName, ""});
  }
  return bbs::Outcome();
}

}  // namespace

int runBulletin(const std::vector<std::string>& arguments, bbs::Env& hostEnv,
                bbs::Terminal& terminal) {
  // Each folder is read from the host once in the run.
  bbs::FolderListings env(&hostEnv);
  bbs::TerminalOutput output(terminal);
  // Help and the version are answered before anything else, wherever they
  // stand; help is the old stop, with the command line explained after it.
  switch (bbs::programRequest(arguments)) {
    case bbs::ProgramRequest::kVersion:
      return bbs::showVersion(output, "gaugebar");
    case bbs::ProgramRequest::kHelp: {
      const int status =
          halt(output, "Incorrect Command Line", bbs::kUsageShown);
      terminal.writeOutput(kUsage);
      terminal.flushOutput();
      return status;
    }
    case bbs::ProgramRequest::kNone:
      break;
  }
  if (arguments.size() != 1) {
    return halt(output, "Incorrect Command Line", bbs::kUsageShown);
  }
  const std::string number = bbs::bulletinNumberOf(arguments[0]);
  if (number.empty()) {
    return halt(output, "Incorrect Command Line", bbs::kUsageShown);
  }

  // Whose files these are is settled before any of them is opened.
  if (!bbs::settleBoardAccount(env, output)) return bbs::kNotBoardAccount;
  std::string statusPath;
  if (!bbs::retryWhileBeingReplaced(env, [&] {
         return bbs::resolveDosPath(env, bbs::DriveRoot{}, bbs::kStatusFileName,
                                    bbs::PathUse::kOpen, &statusPath);
       }).ok()) {
    return halt(output, "STATUS.DAT not found", bbs::kBoardFileUnusable);
  }
  bbs::StatusRecord status;
  if (bbs::Outcome outcome = bbs::retryWhileBeingReplaced(
          env,
          [&] { return bbs::readStatus(env, bbs::kStatusFileName, &status); });
      !outcome.ok()) {
    return bbs::reportStop(output, outcome);
  }
  const std::string directory = stripMarkers(status.bulletinDirectory());
  const std::string title = stripMarkers(status.systemTitle());
  // The emulator's drives, from its configuration or else from where the
  // board's directories lie, so that the bulletin directory names this
  // board's own folder. A run that succeeds prints nothing, as a nightly
  // event expects; which file gave the drives is said when a stop needs it.
  bbs::DriveRoot root;
  if (bbs::Outcome outcome =
          bbs::findBoardDrives(env, status.dataDirectory(), directory, &root);
      !outcome.ok()) {
    return bbs::reportStop(
        output,
        outcome.at("create " +
                   bbs::bulletinFileName(number, bbs::kAnsiBulletinExtension)));
  }

  std::vector<bbs::ReplacedFile> copies;
  if (bbs::Outcome outcome =
          findBulletinCopies(env, root, directory, number, &copies);
      !outcome.ok()) {
    return bbs::reportStop(output, outcome);
  }
  TwinWriter writer;
  // One run at a time on a board, held until the bulletin is in place; new
  // content a killed run left beside the board's files goes first.
  std::unique_ptr<bbs::BoardLock> lock;
  if (bbs::Outcome outcome = bbs::lockBoardAndClearLeftovers(
          env, root, status, bbs::LockMode::kExclusive, &lock);
      !outcome.ok()) {
    return bbs::reportStop(output, outcome);
  }
  writeReport(writer, title, surveyDrives(env, root));
  copies[0].contents = writer.ansiCopy();
  copies[1].contents = writer.plainCopy();
  bbs::Replacement bulletin(env);
  for (bbs::ReplacedFile& copy : copies) {
    bulletin.add(std::move(copy.hostPath), std::move(copy.fileName),
                 std::move(copy.contents));
  }
  bbs::Outcome outcome = bulletin.check();
  if (outcome.ok()) outcome = bulletin.prepare();
  if (outcome.ok()) outcome = bulletin.commit();
  if (!outcome.ok()) return bbs::reportStop(output, outcome);
  return bbs::kSucceeded;
}

}  // namespace bulletin
