// VACATER's start-up: the command line, STATUS.DAT, and the choice between
// the usage screen and a purge run.
#include <cstdint>
#include <limits>

#include "common/dos_path.h"
#include "common/record_file.h"
#include "common/status_record.h"
#include "common/text_field.h"
#include "purge/purge.h"
#include "purge/scan.h"
#include "purge/screens.h"

namespace purge {

namespace {

constexpr int kUsageShown = 2;

int usage(Console& console) {
  showBanner(console);
  showUsage(console);
  return kUsageShown;
}

int stop(Console& console, const bbs::Outcome& outcome) {
  if (!outcome.explanation().empty()) {
    console.writeLine(outcome.explanation());
  }
  // A board busy with another run is no run-time stop: its line says it all.
  if (outcome.errorNumber() != bbs::kBoardBusy) {
    console.writeLine(outcome.message());
  }
  return outcome.errorNumber();
}

}  // namespace

int runPurge(const std::vector<std::string>& arguments, bbs::Env& env,
             Console& console) {
  console.setColour(kLightGrey);
  int parseErrorPosition = 0;
  int16_t threshold = 0;
  bbs::TextField option(bbs::kWorkingCapacity, "No");

  if (!arguments.empty()) {
    const bbs::Conversion conversion = bbs::textToNumber(arguments[0]);
    parseErrorPosition = conversion.errorPosition;
    // A number outside 16 bits would wrap (65536 to 0, purging everybody),
    // so it is as invalid as one that is no number.
    if (parseErrorPosition == 0 &&
        (conversion.value < std::numeric_limits<int16_t>::min() ||
         conversion.value > std::numeric_limits<int16_t>::max())) {
      parseErrorPosition = static_cast<int>(arguments[0].size()) + 1;
    }
    threshold = static_cast<int16_t>(conversion.value);
  }
  if (arguments.size() >= 2) option.assign(arguments[1]);
  if (option.text() == "-k") option.assign("-K");
  // A preview shows who a purge would remove and changes nothing.
  const bool preview = option.text() == "-P" || option.text() == "-p" ||
                       option.text() == "--dry-run";
  const ScanMode mode = preview                 ? ScanMode::kPreview
                        : option.text() == "-K" ? ScanMode::kKill
                                                : ScanMode::kDelete;

  if (parseErrorPosition != 0) return usage(console);

  // A purge needs STATUS.DAT writable; a preview works on a read-only board.
  std::unique_ptr<bbs::RecordFile> statusFile;
  const bool opened =
      bbs::RecordFile::open(env, bbs::kStatusFileName, bbs::DriveRoot{},
                            bbs::kStatusRecordSize, &statusFile,
                            preview ? bbs::RecordFile::Access::kRead
                                    : bbs::RecordFile::Access::kReadWrite)
          .ok();
  if (!opened || arguments.empty()) return usage(console);

  bbs::StatusRecord status;
  if (bbs::Outcome outcome = statusFile->read(status.bytes); !outcome.ok()) {
    return stop(console, outcome);
  }
  if (bbs::Outcome outcome = statusFile->close(); !outcome.ok()) {
    return stop(console, outcome);
  }

  showBanner(console);
  if (preview) {
    console.writeLine(" Preview only: nothing is changed, no file is written.");
    console.endLine();
  }
  int exitStatus = 0;
  // The emulator's drive, found once from where the data directory lies, so
  // that every path on it names this board's own files.
  const bbs::DriveRoot root = bbs::findDriveRoot(env, status.dataDirectory());
  const bbs::Outcome outcome =
      runScan(env, console, status, root, threshold, mode, &exitStatus);
  if (!outcome.ok()) return stop(console, outcome);
  return exitStatus;
}

int runPurge(const std::vector<std::string>& arguments, bbs::Env& env) {
  const std::unique_ptr<Console> console = makeConsole(env);
  return runPurge(arguments, env, *console);
}

}  // namespace purge
