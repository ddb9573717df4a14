// VACATER's start-up: the command line, STATUS.DAT, and the choice between
// the usage screen and a purge run.
#include <cstdint>
#include <string>

#include "common/board/cp437.h"
#include "common/board/program_request.h"
#include "common/board/replacement.h"
#include "common/board/start_up.h"
#include "common/board/status_record.h"
#include "common/board/text_field.h"
#include "common/drives/board_drives.h"
#include "common/drives/dos_board_files.h"
#include "common/drives/dos_path.h"
#include "common/host/folder_listings.h"
#include "purge/command_line.h"
#include "purge/purge.h"
#include "purge/purge_run.h"
#include "purge/screens.h"
#include "purge/user_record.h"

namespace purge {

namespace {

int usage(Console& console) {
  showBanner(console);
  showUsage(console);
  return bbs::kUsageShown;
}

// The line, in CP437 as the console takes it, that says why STATUS.DAT in
// the current directory could not be opened as `opened` tells, for reading
// alone when `preview`, else for reading and writing.
std::string statusFileRefusal(bbs::Env& env, const bbs::Outcome& opened,
                              bool preview) {
  if (!opened.explanation().empty()) return opened.explanation();
  const std::string name(bbs::kStatusFileName);
  if (opened.errorNumber() == bbs::kFileNotFound ||
      opened.errorNumber() == bbs::kPathNotFound) {
    return bbs::nothingChanged(name + " not found in " +
                               bbs::utf8ToCp437(env.currentDirectory()));
  }
  return bbs::nothingChanged(
      name + " cannot be opened for " +
      (preview ? "reading" : "reading and writing") + " (" +
      (opened.errorNumber() == bbs::kAccessDenied
           ? std::string("access denied")
           : "error " + std::to_string(opened.errorNumber())) +
      ")");
}

// Reads the day count, the first of `arguments`, into `*threshold`: 0 when
// it is a number of 16 bits, else the position of the first character that
// is not (past its end for a number too large). No arguments read as 0.
int readThreshold(const std::vector<std::string>& arguments,
                  int16_t* threshold) {
  if (arguments.empty()) return 0;
  // A number outside 16 bits would wrap (65536 to 0, purging everybody),
  // so it is as invalid as one that is no number.
  const bbs::Conversion conversion = bbs::textToInt16(arguments[0]);
  *threshold = static_cast<int16_t>(conversion.value);
  return conversion.errorPosition;
}

// The emulator's drives, found once, from its configuration or else from
// where the board's directories lie, so that every stored path names this
// board's own files; where they come from is said on the console.
bbs::Outcome findDrives(bbs::Env& env, Console& console,
                        const bbs::StatusRecord& status, bbs::DriveRoot* root) {
  if (bbs::Outcome outcome = bbs::findBoardDrives(
          env, status.dataDirectory(), status.bulletinDirectory(), root);
      !outcome.ok()) {
    return outcome.at("open " + std::string(kUserFileName));
  }
  if (!root->mapFile.empty()) {
    // The console's lines are CP437, the host's name UTF-8.
    console.writeLine(" Drives as mounted in " +
                      bbs::utf8ToCp437(root->mapFile));
    console.endLine();
  }
  if (const std::string note =
          bbs::unplacedDriveNote(*root, status.dataDirectory());
      !note.empty()) {
    console.writeLine(note);
  }
  return bbs::Outcome();
}

}  // namespace

int runPurge(const std::vector<std::string>& arguments, bbs::Env& env,
             Console& console) {
  // Help and the version are answered before anything else, wherever they
  // stand: "160 --help" shows the usage instead of purging.
  const bbs::ProgramRequest request = bbs::programRequest(arguments);
  if (request == bbs::ProgramRequest::kVersion) {
    return bbs::showVersion(console, "vacater");
  }
  console.setColour(kLightGrey);
  if (request == bbs::ProgramRequest::kHelp) return usage(console);
  int16_t threshold = 0;
  const int parseErrorPosition = readThreshold(arguments, &threshold);
  // A preview shows who a purge would remove and changes nothing.
  const ScanMode mode = requestedMode(arguments);
  const bool preview = mode == ScanMode::kPreview;

  if (parseErrorPosition != 0) return usage(console);

  // Whose files these are is settled before any of them is opened.
  if (!bbs::settleBoardAccount(env, console)) return bbs::kNotBoardAccount;
  // A purge needs STATUS.DAT writable; a preview works on a read-only board.
  std::unique_ptr<bbs::RecordFile> statusFile;
  const bbs::Outcome opened = bbs::retryWhileBeingReplaced(env, [&] {
    return bbs::openDosRecordFile(env, bbs::DriveRoot{}, bbs::kStatusFileName,
                                  bbs::kStatusRecordSize, &statusFile,
                                  preview
                                      ? bbs::RecordFile::Access::kRead
                                      : bbs::RecordFile::Access::kReadWrite);
  });
  if (!opened.ok() || arguments.empty()) {
    const int shown = usage(console);
    // The screen speaks of the command line; why STATUS.DAT could not be
    // used is said too, and reaches standard error, so that a nightly run
    // that found no board is never taken for a bad command line.
    if (!opened.ok()) {
      console.writeFailureLine(statusFileRefusal(env, opened, preview));
    }
    return shown;
  }

  // This handle is the run's STATUS.DAT to the end: read again through it
  // under the lock, and the count written through it, never the file
  // opened by name once more.
  bbs::StatusRecord status;
  if (bbs::Outcome outcome = statusFile->read(status.bytes); !outcome.ok()) {
    return bbs::reportStop(console, outcome);
  }

  showBanner(console);
  if (preview) {
    console.writeLine(" Preview only: nothing is changed, no file is written.");
    console.endLine();
  }
  int exitStatus = bbs::kSucceeded;
  bbs::DriveRoot root;
  if (bbs::Outcome outcome = findDrives(env, console, status, &root);
      !outcome.ok()) {
    return bbs::reportStop(console, outcome);
  }
  bbs::Outcome outcome =
      purgeBoard(env, console, *statusFile, status, root, threshold, mode,
                 asksToKill(arguments), &exitStatus);
  if (const bbs::Outcome closed = statusFile->close(); outcome.ok()) {
    outcome = closed;
  }
  if (!outcome.ok()) return bbs::reportStop(console, outcome);
  return exitStatus;
}

int runPurge(const std::vector<std::string>& arguments, bbs::Env& env,
             bbs::Terminal& terminal) {
  // Each folder is read from the host once in the run.
  bbs::FolderListings listings(&env);
  const std::unique_ptr<Console> console = makeConsole(terminal, listings);
  return runPurge(arguments, listings, *console);
}

}  // namespace purge
