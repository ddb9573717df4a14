#include "purge/scan.h"

#include <algorithm>
#include <string>

#include "common/record_file.h"
#include "common/replacement.h"
#include "common/text_field.h"
#include "purge/name_index.h"
#include "purge/user_record.h"

namespace purge {

namespace {

using bbs::numberToText;

// The number in characters `start` and `start` + 1 of `text`; 0 when they
// are no number or a negative one.
int32_t datePart(const bbs::TextField& text, int start) {
  const bbs::Conversion conversion =
      bbs::textToNumber(bbs::substring(text, start, 2).text());
  return std::max(conversion.value, 0);
}

// Characters 3 and 4 of the four-digit year: 1993 gives 93, 2005 gives 5.
int32_t twoDigitYear(int year) {
  return datePart(bbs::TextField(bbs::kWorkingCapacity, numberToText(year)), 3);
}

// Ends the scan with the stop `outcome`. The users marked so far were shown
// as deleted, so they go to the disk all the same; the first failure is the
// one reported.
// Shows the rebuild's progress as the board always did.
void showRebuildStep(Console& console, RebuildStep step) {
  console.endLine();
  switch (step) {
    case RebuildStep::kReading:
      console.writeLine("  Reading Records....");
      break;
    case RebuildStep::kSorting:
      console.writeLine("  Sorting Records....");
      break;
    case RebuildStep::kCompiled:
      console.writeLine("         ... New NAMES.LST Compiled.");
      break;
  }
}

bbs::Outcome rebuild(bbs::Env& env, const bbs::DriveRoot& root,
                     Console& console) {
  return rebuildNameIndex(env, root, [&console](RebuildStep step) {
    showRebuildStep(console, step);
  });
}

// Whether STATUS.DAT and NAMES.LST could be replaced now, as a rebuild
// will replace them.
bbs::Outcome checkIndexReplaceable(bbs::Env& env, const bbs::DriveRoot& root,
                                   const bbs::StatusRecord& status) {
  for (const std::string& dosPath :
       {std::string(bbs::kStatusFileName),
        status.dataDirectory() + kNameIndexFileName}) {
    const std::string fileName = bbs::fileNameOf(dosPath);
    std::string hostPath;
    bbs::Outcome outcome = bbs::resolveDosPath(
        env, root, dosPath, bbs::PathUse::kCreate, &hostPath);
    if (outcome.ok()) outcome = bbs::checkReplaceable(env, hostPath, fileName);
    if (!outcome.ok()) return outcome.at("write " + fileName);
  }
  return bbs::Outcome();
}

bbs::Outcome stopScan(bbs::RecordFile& users, const bbs::Outcome& outcome) {
  const bbs::Outcome closed = users.close();
  return outcome.ok() ? closed : outcome;
}

}  // namespace

int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn) {
  const int32_t todayYear = twoDigitYear(today.year);
  const bbs::TextField date(bbs::kWorkingCapacity, lastOn);
  const int32_t month = datePart(date, 1);
  const int32_t day = datePart(date, 4);
  const int32_t year = datePart(date, 7);

  int32_t years = todayYear - year;
  if (years < -19) years += 100;
  if (years > 80) years -= 100;
  return 365 * years + 30 * (today.month - month) + (today.day - day);
}

bbs::Outcome runScan(bbs::Env& env, Console& console,
                     const bbs::StatusRecord& status,
                     const bbs::DriveRoot& root, int16_t threshold,
                     ScanMode mode, int* exitStatus) {
  *exitStatus = 0;
  const bool preview = mode == ScanMode::kPreview;
  const bool killMode = mode == ScanMode::kKill;
  std::unique_ptr<bbs::RecordFile> users;
  const bbs::Outcome opened =
      bbs::RecordFile::open(env, status.dataDirectory() + kUserFileName, root,
                            kUserRecordSize, &users,
                            preview ? bbs::RecordFile::Access::kRead
                                    : bbs::RecordFile::Access::kReadWrite);
  if (!opened.ok()) {
    console.endLine();
    console.writeFailureLine(
        " Could not find/open Telegard 2.5 USER.LST - ???");
    console.endLine();
    *exitStatus = 1;
    return bbs::Outcome();
  }
  const uint64_t count = users->recordCount();
  if (count > static_cast<uint64_t>(kMostUsers) + 1) {
    console.endLine();
    console.writeFailureLine(
        " USER.LST holds " + numberToText(static_cast<int64_t>(count - 1)) +
        " users, more than the " + numberToText(kMostUsers) +
        " a name index can hold - nothing changed.");
    console.endLine();
    *exitStatus = 1;
    return bbs::Outcome();
  }
  users->seek(1);
  // New content a killed run left beside the board's files goes first; a
  // preview touches nothing.
  if (!preview) {
    bbs::removeLeftoverReplacements(
        env, root,
        {bbs::kStatusFileName, status.dataDirectory() + kNameIndexFileName,
         status.bulletinDirectory() + "BULLET.ANS"});
  }

  const bbs::Date today = env.today();
  console.writeLine("Current System Date setting is " +
                    numberToText(today.month) + "/" + numberToText(today.day) +
                    "/" + numberToText(twoDigitYear(today.year)));
  console.endLine();
  console.writeLine(" Checking for users not on in " + numberToText(threshold) +
                    " days..");
  console.endLine();

  int removed = 0;
  // The users still active after the scan, by record number.
  std::vector<NameEntry> active;
  UserRecord user;
  for (uint64_t j = 1; j < count; ++j) {
    if (bbs::Outcome outcome = users->read(user.bytes); !outcome.ok()) {
      return stopScan(*users, outcome);
    }
    const int32_t elapsed = elapsedFigure(today, user.lastOnDate());
    if (elapsed < threshold || user.deletedFlag() == 1 || user.exempt()) {
      if (user.deletedFlag() == 0) {
        active.push_back(NameEntry{user.name(), static_cast<int16_t>(j)});
      }
      continue;
    }
    if (removed == 0 && !preview) {
      // Nothing changes unless the index and the count can follow.
      if (bbs::Outcome outcome = checkIndexReplaceable(env, root, status);
          !outcome.ok()) {
        return stopScan(*users, outcome);
      }
    }
    console.writeLine("  User #" + numberToText(static_cast<int64_t>(j)) +
                      " (" + user.name() + ") : " + numberToText(elapsed) +
                      " Days since last on..");
    ++removed;
    if (preview) {
      console.writeLine(std::string(48, ' ') + "...Would be deleted");
      continue;
    }
    console.writeLine(killMode ? std::string(56, ' ') + "...Erased"
                               : std::string(57, ' ') + "...Deleted");
    // The lines reach the log before the record changes: a run ended at any
    // moment has listed every user it marked.
    console.flush();
    user.markDeleted();
    if (killMode) user.blankPersonalFields();
    users->seek(j);
    if (bbs::Outcome outcome = users->write(user.bytes); !outcome.ok()) {
      return stopScan(*users, outcome);
    }
  }
  if (bbs::Outcome outcome = users->close(); !outcome.ok()) return outcome;

  if (removed < 1) {
    const IndexState state = checkNameIndex(env, root, status.dataDirectory(),
                                            active, status.activeUserCount());
    const std::string rebuilt = preview ? "would be rebuilt." : "is rebuilt.";
    if (state == IndexState::kIndexStale) {
      console.writeLine("  NAMES.LST no longer matches USER.LST, so it " +
                        rebuilt);
    } else if (state == IndexState::kCountWrong) {
      console.writeLine(
          "  The active user count in STATUS.DAT is wrong, so it " + rebuilt);
    }
    if (state != IndexState::kMatches && !preview) {
      if (bbs::Outcome outcome = rebuild(env, root, console); !outcome.ok()) {
        return outcome;
      }
    }
    console.writeLine("    No users found to delete. All users active.");
    return bbs::Outcome();
  }
  if (preview) {
    console.writeLine("    Total of " + numberToText(removed) +
                      " Users would be deleted...");
    return bbs::Outcome();
  }
  if (bbs::Outcome outcome = rebuild(env, root, console); !outcome.ok()) {
    return outcome;
  }
  console.writeLine("    Total of " + numberToText(removed) +
                    " Users deleted...");
  return bbs::Outcome();
}

}  // namespace purge
