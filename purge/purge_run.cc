#include "purge/purge_run.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/board/board_files.h"
#include "common/board/replacement.h"
#include "common/board/text_field.h"
#include "common/drives/dos_board_files.h"
#include "purge/apply.h"
#include "purge/board_in_use.h"
#include "purge/erasure_list.h"
#include "purge/index_check.h"
#include "purge/index_order.h"
#include "purge/index_rebuild.h"
#include "purge/last_on.h"
#include "purge/plan.h"
#include "purge/removal_lines.h"
#include "purge/user_record.h"

namespace purge {

namespace {

using bbs::numberToText;

// A step of the index rebuild on the screen, after an empty line.
void showRebuildStep(Console& console, const char* text) {
  console.endLine();
  console.writeLine(text);
}

// What a failure while USER.LST changes has done, for the sysop.
bbs::Outcome explainUserFileStop(const bbs::RecordFile& users,
                                 const bbs::Outcome& outcome) {
  const std::string reason =
      outcome.errorNumber() == bbs::kReadPastEnd
          ? "it was shortened by another program"
      : outcome.errorNumber() == bbs::kWriteFailed
          ? "a write failed"
          : "error " + numberToText(outcome.errorNumber());
  return outcome.explained(
      users.written() ? "USER.LST has been purged only in part (" + reason +
                            "); the next run finishes the purge."
                      : bbs::nothingChanged("USER.LST could not be changed (" +
                                            reason + ")"));
}

// One purge of a board, step by step: open, clear what a killed run left,
// plan, then either check the index (nobody to remove) or prepare, apply
// and finish. Each step that fails closes USER.LST and gives the stop.
class PurgeRun {
 public:
  PurgeRun(bbs::Env& env, Console& console, bbs::RecordFile& statusFile,
           const bbs::StatusRecord& status, const bbs::DriveRoot& root,
           int16_t threshold, ScanMode mode, bool killAsked)
      : env_(env),
        console_(console),
        statusFile_(statusFile),
        status_(status),
        root_(root),
        threshold_(threshold),
        mode_(mode),
        killAsked_(killAsked),
        userPath_(status.dataDirectory() + kUserFileName),
        listDosPath_(status.dataDirectory() + kErasureListFileName),
        inUse_(env, console, status, root) {}

  bool preview() const { return mode_ == ScanMode::kPreview; }

  // Takes the board's run lock (shared for a preview), clearing what a
  // killed run left beside the board's files, and opens USER.LST.
  // A file that cannot be used, or holds more users than an index can
  // number, is said on the console and sets `*exitStatus` to
  // kBoardFileUnusable.
  bbs::Outcome open(int* exitStatus);

  // Refuses the board while another program holds its files open, before
  // anything changes, a preview too.
  bbs::Outcome refuseWhileInUse() {
    if (bbs::Outcome outcome = inUse_.checkBeforeChanges(); !outcome.ok()) {
      return stop(outcome);
    }
    return bbs::Outcome();
  }

  // Erasures a power cut left half done are finished; a preview touches
  // nothing.
  bbs::Outcome clearWhatAKilledRunLeft();

  // Shows today's date and the threshold, plans the purge in one pass over
  // USER.LST, and reads STATUS.DAT as it is now, with the lock held.
  bbs::Outcome plan();

  // Whether the plan lists nobody to remove.
  bool nobodyListed() const { return plan_.removals.empty(); }

  // For a preview: the line for each user the plan removes.
  void showPreview();
  // For a preview that lists somebody: the total, then USER.LST closed.
  bbs::Outcome showPreviewTotal();

  // With nobody to remove: rebuilds NAMES.LST and the count when they no
  // longer match (only says so for a preview).
  bbs::Outcome checkIndex();

  // For a preview: makes the checks the purge makes before its first
  // change, by looking only, and says in one line where the purge would
  // stop. A board file that is no regular file, or out of reach, sets
  // `*exitStatus` to the purge's own status; one the purge could not write
  // (read-only, on a read-only medium) leaves it 0.
  void foretellStop(int* exitStatus);

  // Makes the new NAMES.LST for the planned active users ready and
  // checked, and for a kill finds that the erasure list can be
  // made, before USER.LST changes.
  bbs::Outcome prepare();
  // Changes USER.LST as planned and puts it on the disk.
  bbs::Outcome apply();
  // Writes the count and puts the new NAMES.LST in place, keeping in the index
  // those who called since the plan, and gives the total.
  bbs::Outcome finish();

 private:
  bbs::Outcome stop(const bbs::Outcome& outcome) {
    const bbs::Outcome closed = users_->close();
    return outcome.ok() ? closed : outcome;
  }
  bbs::Outcome stopChanging(const bbs::Outcome& outcome) {
    return stop(explainUserFileStop(*users_, outcome));
  }
  // Sorts the planned active users and makes the new NAMES.LST and count
  // for them ready.
  bbs::Outcome readyIndex();
  // Rebuilds NAMES.LST and the count from the planned active users.
  bbs::Outcome rebuildIndex();

  bbs::Env& env_;
  Console& console_;
  bbs::RecordFile& statusFile_;  // STATUS.DAT, open since the run began
  const bbs::StatusRecord& status_;
  const bbs::DriveRoot& root_;
  const int16_t threshold_;
  const ScanMode mode_;
  const bool killAsked_;    // for a preview: what it foretells is a kill
  bool rebuilds_ = false;   // the purge would rewrite NAMES.LST and the count
  uint64_t userCount_ = 0;  // USER.LST's records when planned
  const std::string userPath_;
  const std::string listDosPath_;
  std::unique_ptr<bbs::BoardLock> lock_;  // held until the run ends
  std::unique_ptr<bbs::RecordFile> users_;
  RemovalRules rules_{};
  Plan plan_;
  bbs::StatusRecord current_;  // STATUS.DAT as it is now
  std::unique_ptr<IndexReplacement> index_;
  BoardInUse inUse_;  // the board's files, held open to be looked at
};

bbs::Outcome PurgeRun::open(int* exitStatus) {
  // One run at a time: held until the run ends. New content a killed run
  // left beside the board's files goes first; a preview touches nothing.
  if (bbs::Outcome outcome = bbs::lockBoardAndClearLeftovers(
          env_, root_, status_,
          preview() ? bbs::LockMode::kShared : bbs::LockMode::kExclusive,
          &lock_);
      !outcome.ok()) {
    return outcome;
  }
  const bbs::Outcome opened =
      bbs::openDosRecordFile(env_, root_, userPath_, kUserRecordSize, &users_,
                             preview() ? bbs::RecordFile::Access::kRead
                                       : bbs::RecordFile::Access::kReadWrite);
  if (!opened.ok()) {
    console_.endLine();
    // Why, when that is more than a missing or locked file.
    if (!opened.explanation().empty()) {
      console_.writeFailureLine(opened.explanation());
    }
    console_.writeFailureLine(
        " Could not find/open Telegard 2.5 USER.LST - ???");
    console_.endLine();
    *exitStatus = bbs::kBoardFileUnusable;
    return bbs::Outcome();
  }
  const uint64_t count = users_->recordCount();
  if (count > static_cast<uint64_t>(kMostUsers) + 1) {
    console_.endLine();
    console_.writeFailureLine(
        " USER.LST holds " + numberToText(static_cast<int64_t>(count - 1)) +
        " users, more than the " + numberToText(kMostUsers) +
        " a name index can hold - nothing changed.");
    console_.endLine();
    *exitStatus = bbs::kBoardFileUnusable;
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::clearWhatAKilledRunLeft() {
  if (preview()) return bbs::Outcome();
  if (bbs::Outcome outcome =
          finishCutErasures(env_, root_, listDosPath_, console_, *users_);
      !outcome.ok()) {
    return stopChanging(outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::plan() {
  const bbs::Date today = env_.today();
  rules_ = RemovalRules{twoDigitYear(today.year), today, threshold_};
  console_.writeLine("Current System Date setting is " +
                     numberToText(today.month) + "/" + numberToText(today.day) +
                     "/" + numberToText(rules_.todayYear));
  console_.endLine();
  console_.writeLine(" Checking for users not on in " +
                     numberToText(threshold_) + " days..");
  console_.endLine();
  userCount_ = users_->recordCount();
  if (bbs::Outcome outcome = planPurge(*users_, rules_, mode_, &plan_);
      !outcome.ok()) {
    return stop(outcome);
  }
  // Read again through the handle the run opened: the board may have
  // written to it since.
  statusFile_.dropReadAhead();
  statusFile_.seek(0);
  if (bbs::Outcome outcome = statusFile_.read(current_.bytes); !outcome.ok()) {
    return stop(outcome);
  }
  return bbs::Outcome();
}

void PurgeRun::showPreview() {
  std::string line;
  for (const Removal& removal : plan_.removals) {
    showRemoval(console_, removal, line, "...Would be deleted", 48);
  }
}

bbs::Outcome PurgeRun::showPreviewTotal() {
  console_.writeLine("    Total of " +
                     numberToText(static_cast<int64_t>(plan_.removals.size())) +
                     " Users would be deleted...");
  return users_->close();
}

void PurgeRun::foretellStop(int* exitStatus) {
  bool unwritable = false;
  // Opened for writing as the purge opens them, first of all.
  const bbs::DriveRoot boardDirectory;
  for (const auto& [dosPath, root] :
       {std::pair<std::string, const bbs::DriveRoot*>{bbs::kStatusFileName,
                                                      &boardDirectory},
        {userPath_, &root_}}) {
    std::string hostPath;
    if (!bbs::resolveDosPath(env_, *root, dosPath, bbs::PathUse::kOpen,
                             &hostPath)
             .ok()) {
      continue;
    }
    if (bbs::Outcome writable = env_.lookWritable(hostPath); !writable.ok()) {
      console_.writeLine("The purge would stop: " + bbs::fileNameOf(dosPath) +
                         " cannot be written (" + writable.explanation() +
                         ").");
      return;
    }
  }
  const bool removes = !plan_.removals.empty();
  bbs::Outcome outcome;
  if (removes || rebuilds_) {
    IndexReplacement index(env_, root_, current_, statusFile_);
    outcome = index.lookReplaceable(&unwritable);
  }
  if (outcome.ok() && removes && killAsked_) {
    outcome = lookErasureListCanBeMade(env_, root_, listDosPath_, userCount_,
                                       &unwritable);
  }
  if (outcome.ok()) return;
  // The stop's own line, without what it says of the board: a preview
  // changes nothing in any case.
  const std::string said = !outcome.reason().empty() ? outcome.reason() + "."
                           : outcome.explanation().empty()
                               ? outcome.message()
                               : outcome.explanation();
  console_.writeLine("The purge would stop: " + said);
  if (!unwritable) *exitStatus = outcome.errorNumber();
}

bbs::Outcome PurgeRun::checkIndex() {
  if (bbs::Outcome outcome = users_->close(); !outcome.ok()) return outcome;
  const IndexState state =
      checkNameIndex(env_, root_, status_.dataDirectory(), plan_.active,
                     current_.activeUserCount());
  const std::string rebuilt = preview() ? "would be rebuilt." : "is rebuilt.";
  if (state == IndexState::kIndexStale) {
    console_.writeLine("  NAMES.LST no longer matches USER.LST, so it " +
                       rebuilt);
  } else if (state == IndexState::kUnreadable) {
    console_.writeLine("  NAMES.LST could not be read, so it " + rebuilt);
  } else if (state == IndexState::kCountWrong) {
    console_.writeLine(
        "  The active user count in STATUS.DAT is wrong, so it " + rebuilt);
  }
  rebuilds_ = state != IndexState::kMatches;
  if (rebuilds_ && !preview()) {
    if (bbs::Outcome outcome = rebuildIndex(); !outcome.ok()) return outcome;
  }
  console_.writeLine("    No users found to delete. All users active.");
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::rebuildIndex() {
  showRebuildStep(console_, "  Reading Records....");
  showRebuildStep(console_, "  Sorting Records....");
  if (bbs::Outcome outcome = readyIndex(); !outcome.ok()) return outcome;
  if (bbs::Outcome outcome = inUse_.checkBeforeReplacing(""); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = index_->commit(""); !outcome.ok()) {
    return outcome;
  }
  showRebuildStep(console_, "         ... New NAMES.LST Compiled.");
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::readyIndex() {
  sortIndexEntries(plan_.active);
  index_ =
      std::make_unique<IndexReplacement>(env_, root_, current_, statusFile_);
  return index_->prepare(plan_.active);
}

bbs::Outcome PurgeRun::prepare() {
  if (mode_ == ScanMode::kKill) {
    if (bbs::Outcome outcome =
            checkErasureListCanBeMade(env_, root_, listDosPath_);
        !outcome.ok()) {
      return stop(outcome);
    }
  }
  if (bbs::Outcome outcome = readyIndex(); !outcome.ok()) return stop(outcome);
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::apply() {
  // The new NAMES.LST reaches the disk before any record changes, so that
  // a disk that cannot take it stops the run with nothing changed.
  if (bbs::Outcome outcome =
          applyRemovals(env_, root_, listDosPath_, console_, *users_, plan_,
                        rules_, [&]() { return index_->flush(); });
      !outcome.ok()) {
    // A stop before any record changed says so already.
    return !users_->written() && !outcome.explanation().empty()
               ? stop(outcome)
               : stopChanging(outcome);
  }
  if (bbs::Outcome outcome = users_->close(); !outcome.ok()) {
    return explainUserFileStop(*users_, outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::finish() {
  std::vector<IndexEntry>& sorted = plan_.active;
  size_t removed = 0;
  bool anyKept = false;
  for (const Removal& removal : plan_.removals) {
    if (removal.kept) {
      anyKept = true;
      sorted.push_back(indexEntryFor(removal.name.data(),
                                     static_cast<int16_t>(removal.record)));
    } else {
      ++removed;
    }
  }
  showRebuildStep(console_, "  Reading Records....");
  showRebuildStep(console_, "  Sorting Records....");
  const std::string done = removed > 0 ? "USER.LST has been purged" : "";
  if (anyKept) {
    // Those who called since stay in the index.
    sortIndexEntries(sorted);
    if (bbs::Outcome outcome = index_->prepare(sorted); !outcome.ok()) {
      return outcome.explained(
          done + "; " + index_->fileName() +
          " could not be made ready; the next run rebuilds it.");
    }
  }
  if (bbs::Outcome outcome = inUse_.checkBeforeReplacing(done); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = index_->commit(done); !outcome.ok()) {
    return outcome;
  }
  showRebuildStep(console_, "         ... New NAMES.LST Compiled.");
  console_.writeLine("    Total of " +
                     numberToText(static_cast<int64_t>(removed)) +
                     " Users deleted...");
  return bbs::Outcome();
}

}  // namespace

bbs::Outcome runPurge(bbs::Env& env, Console& console,
                      bbs::RecordFile& statusFile,
                      const bbs::StatusRecord& status,
                      const bbs::DriveRoot& root, int16_t threshold,
                      ScanMode mode, bool killAsked, int* exitStatus) {
  *exitStatus = bbs::kSucceeded;
  PurgeRun run(env, console, statusFile, status, root, threshold, mode,
               killAsked);
  if (bbs::Outcome outcome = run.open(exitStatus);
      !outcome.ok() || *exitStatus != 0) {
    return outcome;
  }
  if (bbs::Outcome outcome = run.refuseWhileInUse(); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = run.clearWhatAKilledRunLeft(); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = run.plan(); !outcome.ok()) return outcome;
  if (run.preview()) {
    run.showPreview();
    bbs::Outcome outcome =
        run.nobodyListed() ? run.checkIndex() : run.showPreviewTotal();
    if (outcome.ok()) run.foretellStop(exitStatus);
    return outcome;
  }
  if (run.nobodyListed()) return run.checkIndex();
  if (bbs::Outcome outcome = run.prepare(); !outcome.ok()) return outcome;
  if (bbs::Outcome outcome = run.apply(); !outcome.ok()) return outcome;
  return run.finish();
}

}  // namespace purge
