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

// The board as the purge opened it: its run lock and USER.LST, held until
// the run ends.
struct OpenBoard {
  std::unique_ptr<bbs::BoardLock> lock;
  std::unique_ptr<bbs::RecordFile> users;
};

// What planning gave: the rules the plan was made by, the plan, and what
// the board held when it was made.
struct Planned {
  RemovalRules rules{};
  Plan plan;
  uint64_t userCount = 0;       // USER.LST's records
  int16_t activeUserCount = 0;  // STATUS.DAT's, read again with the lock held
};

// One purge of a board, step by step: open, clear what a killed run left,
// plan, then either check the index (nobody to remove) or guard, apply and
// finish. Each step takes what the one before gave; the run itself holds
// only what it was started with. Each step that fails closes USER.LST and
// gives the stop.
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
        listDosPath_(status.dataDirectory() + kErasureListFileName) {}

  bool preview() const { return mode_ == ScanMode::kPreview; }

  // Takes the board's run lock (shared for a preview), clearing what a
  // killed run left beside the board's files, and opens USER.LST, into
  // `*board`. A file that cannot be used, or holds more users than an
  // index can number, is said on the console and sets `*exitStatus` to
  // kBoardFileUnusable.
  bbs::Outcome open(OpenBoard* board, int* exitStatus) const;

  // Refuses the board while another program holds its files open, before
  // anything changes, a preview too; `inUse` holds the files looked at.
  bbs::Outcome refuseWhileInUse(bbs::RecordFile& users,
                                BoardInUse& inUse) const {
    if (bbs::Outcome outcome = inUse.checkBeforeChanges(status_, root_);
        !outcome.ok()) {
      return stop(users, outcome);
    }
    return bbs::Outcome();
  }

  // Erasures a power cut left half done are finished; a preview touches
  // nothing.
  bbs::Outcome clearWhatAKilledRunLeft(bbs::RecordFile& users) const;

  // Shows today's date and the threshold, plans the purge in one pass over
  // USER.LST, and reads STATUS.DAT's count as it is now, with the lock
  // held, into `*planned`.
  bbs::Outcome plan(bbs::RecordFile& users, Planned* planned) const;

  // For a preview: the line for each user the plan removes.
  void showPreview(const Plan& plan) const;
  // For a preview that lists somebody: the total, then USER.LST closed.
  bbs::Outcome showPreviewTotal(bbs::RecordFile& users, const Plan& plan) const;

  // With nobody to remove: closes USER.LST, then rebuilds NAMES.LST and the
  // count through `index` from `active`, the planned active users, when
  // they no longer match them and `activeUserCount` (only says so for a
  // preview); `*rebuilds` says whether they do not.
  bbs::Outcome checkIndex(bbs::RecordFile& users,
                          std::vector<IndexEntry> active,
                          int16_t activeUserCount, IndexReplacement& index,
                          BoardInUse& inUse, bool* rebuilds) const;

  // For a preview: makes the checks the purge makes before its first
  // change, by looking only, and says in one line where the purge would
  // stop. A board file that is no regular file, or out of reach, sets
  // `*exitStatus` to the purge's own status; one the purge could not write
  // (read-only, on a read-only medium) leaves it 0.
  void foretellStop(const Planned& planned, bool rebuilds,
                    IndexReplacement& index, int* exitStatus) const;

  // The checks before the first change: for a kill, finds that the erasure
  // list can be made; then sorts `indexed`, the planned active users, into
  // index order, and makes `index` ready and checked for them, before
  // USER.LST changes.
  bbs::Outcome guard(bbs::RecordFile& users, std::vector<IndexEntry>& indexed,
                     IndexReplacement& index) const;
  // Puts the new NAMES.LST on the disk before any record changes, so that a
  // disk that cannot take it stops the run with nothing changed.
  bbs::Outcome flushIndex(bbs::RecordFile& users,
                          IndexReplacement& index) const;
  // Changes USER.LST as planned and puts it on the disk; who was kept goes
  // to `*applied`.
  bbs::Outcome apply(bbs::RecordFile& users, const Planned& planned,
                     Applied* applied) const;
  // Writes the count and puts the new NAMES.LST in place: `indexed` (in
  // index order, as guard() made it ready), with those `applied` found
  // called since `plan` was made, and gives the total.
  bbs::Outcome finish(const Plan& plan, const Applied& applied,
                      std::vector<IndexEntry> indexed, IndexReplacement& index,
                      BoardInUse& inUse) const;

 private:
  static bbs::Outcome stop(bbs::RecordFile& users,
                           const bbs::Outcome& outcome) {
    const bbs::Outcome closed = users.close();
    return outcome.ok() ? closed : outcome;
  }
  static bbs::Outcome stopChanging(bbs::RecordFile& users,
                                   const bbs::Outcome& outcome) {
    return stop(users, explainUserFileStop(users, outcome));
  }
  // A stop while the removals are applied: one before any record changed
  // says so already.
  static bbs::Outcome stopApplying(bbs::RecordFile& users,
                                   const bbs::Outcome& outcome) {
    return !users.written() && !outcome.explanation().empty()
               ? stop(users, outcome)
               : stopChanging(users, outcome);
  }
  // Rebuilds NAMES.LST and the count through `index` from `active`, the
  // planned active users.
  bbs::Outcome rebuildIndex(std::vector<IndexEntry>& active,
                            IndexReplacement& index, BoardInUse& inUse) const;

  bbs::Env& env_;
  Console& console_;
  bbs::RecordFile& statusFile_;  // STATUS.DAT, open since the run began
  const bbs::StatusRecord& status_;
  const bbs::DriveRoot& root_;
  const int16_t threshold_;
  const ScanMode mode_;
  const bool killAsked_;  // for a preview: what it foretells is a kill
  const std::string userPath_;
  const std::string listDosPath_;
};

bbs::Outcome PurgeRun::open(OpenBoard* board, int* exitStatus) const {
  // One run at a time: held until the run ends. New content a killed run
  // left beside the board's files goes first; a preview touches nothing.
  if (bbs::Outcome outcome = bbs::lockBoardAndClearLeftovers(
          env_, root_, status_,
          preview() ? bbs::LockMode::kShared : bbs::LockMode::kExclusive,
          &board->lock);
      !outcome.ok()) {
    return outcome;
  }
  const bbs::Outcome opened = bbs::openDosRecordFile(
      env_, root_, userPath_, kUserRecordSize, &board->users,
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
  const uint64_t count = board->users->recordCount();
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

bbs::Outcome PurgeRun::clearWhatAKilledRunLeft(bbs::RecordFile& users) const {
  if (preview()) return bbs::Outcome();
  if (bbs::Outcome outcome =
          finishCutErasures(env_, root_, listDosPath_, console_, users);
      !outcome.ok()) {
    return stopChanging(users, outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::plan(bbs::RecordFile& users, Planned* planned) const {
  const bbs::Date today = env_.today();
  planned->rules = RemovalRules{twoDigitYear(today.year), today, threshold_};
  console_.writeLine("Current System Date setting is " +
                     numberToText(today.month) + "/" + numberToText(today.day) +
                     "/" + numberToText(planned->rules.todayYear));
  console_.endLine();
  console_.writeLine(" Checking for users not on in " +
                     numberToText(threshold_) + " days..");
  console_.endLine();
  planned->userCount = users.recordCount();
  if (bbs::Outcome outcome =
          planPurge(users, planned->rules, mode_, &planned->plan);
      !outcome.ok()) {
    return stop(users, outcome);
  }
  // Read again through the handle the run opened: the board may have
  // written to it since.
  bbs::StatusRecord current;
  statusFile_.dropReadAhead();
  statusFile_.seek(0);
  if (bbs::Outcome outcome = statusFile_.read(current.bytes); !outcome.ok()) {
    return stop(users, outcome);
  }
  planned->activeUserCount = current.activeUserCount();
  return bbs::Outcome();
}

void PurgeRun::showPreview(const Plan& plan) const {
  std::string line;
  for (const Removal& removal : plan.removals) {
    showRemoval(console_, removal, line, "...Would be deleted", 48);
  }
}

bbs::Outcome PurgeRun::showPreviewTotal(bbs::RecordFile& users,
                                        const Plan& plan) const {
  console_.writeLine("    Total of " +
                     numberToText(static_cast<int64_t>(plan.removals.size())) +
                     " Users would be deleted...");
  return users.close();
}

void PurgeRun::foretellStop(const Planned& planned, bool rebuilds,
                            IndexReplacement& index, int* exitStatus) const {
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
  const bool removes = !planned.plan.removals.empty();
  bbs::Outcome outcome;
  if (removes || rebuilds) outcome = index.lookReplaceable(&unwritable);
  if (outcome.ok() && removes && killAsked_) {
    outcome = lookErasureListCanBeMade(env_, root_, listDosPath_,
                                       planned.userCount, &unwritable);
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

bbs::Outcome PurgeRun::checkIndex(bbs::RecordFile& users,
                                  std::vector<IndexEntry> active,
                                  int16_t activeUserCount,
                                  IndexReplacement& index, BoardInUse& inUse,
                                  bool* rebuilds) const {
  if (bbs::Outcome outcome = users.close(); !outcome.ok()) return outcome;
  const IndexState state = checkNameIndex(env_, root_, status_.dataDirectory(),
                                          active, activeUserCount);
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
  *rebuilds = state != IndexState::kMatches;
  if (*rebuilds && !preview()) {
    if (bbs::Outcome outcome = rebuildIndex(active, index, inUse);
        !outcome.ok()) {
      return outcome;
    }
  }
  console_.writeLine("    No users found to delete. All users active.");
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::rebuildIndex(std::vector<IndexEntry>& active,
                                    IndexReplacement& index,
                                    BoardInUse& inUse) const {
  showRebuildStep(console_, "  Reading Records....");
  showRebuildStep(console_, "  Sorting Records....");
  sortIndexEntries(active);
  if (bbs::Outcome outcome = index.prepare(active); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = inUse.checkBeforeReplacing(""); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = index.commit(""); !outcome.ok()) {
    return outcome;
  }
  showRebuildStep(console_, "         ... New NAMES.LST Compiled.");
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::guard(bbs::RecordFile& users,
                             std::vector<IndexEntry>& indexed,
                             IndexReplacement& index) const {
  if (mode_ == ScanMode::kKill) {
    if (bbs::Outcome outcome =
            checkErasureListCanBeMade(env_, root_, listDosPath_);
        !outcome.ok()) {
      return stop(users, outcome);
    }
  }
  sortIndexEntries(indexed);
  if (bbs::Outcome outcome = index.prepare(indexed); !outcome.ok()) {
    return stop(users, outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::flushIndex(bbs::RecordFile& users,
                                  IndexReplacement& index) const {
  if (bbs::Outcome outcome = index.flush(); !outcome.ok()) {
    return stopApplying(users, outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::apply(bbs::RecordFile& users, const Planned& planned,
                             Applied* applied) const {
  if (bbs::Outcome outcome =
          applyRemovals(env_, root_, listDosPath_, console_, users,
                        planned.plan, planned.rules, applied);
      !outcome.ok()) {
    return stopApplying(users, outcome);
  }
  if (bbs::Outcome outcome = users.close(); !outcome.ok()) {
    return explainUserFileStop(users, outcome);
  }
  return bbs::Outcome();
}

bbs::Outcome PurgeRun::finish(const Plan& plan, const Applied& applied,
                              std::vector<IndexEntry> indexed,
                              IndexReplacement& index,
                              BoardInUse& inUse) const {
  const std::vector<Removal>& removals = plan.removals;
  const size_t removed = removals.size() - applied.kept.size();
  for (const size_t place : applied.kept) {
    indexed.push_back(
        indexEntryFor(removals[place].name.data(),
                      static_cast<int16_t>(removals[place].record)));
  }
  showRebuildStep(console_, "  Reading Records....");
  showRebuildStep(console_, "  Sorting Records....");
  const std::string done = removed > 0 ? "USER.LST has been purged" : "";
  if (!applied.kept.empty()) {
    // Those who called since stay in the index.
    sortIndexEntries(indexed);
    if (bbs::Outcome outcome = index.prepare(indexed); !outcome.ok()) {
      return outcome.explained(
          done + "; " + index.fileName() +
          " could not be made ready; the next run rebuilds it.");
    }
  }
  if (bbs::Outcome outcome = inUse.checkBeforeReplacing(done); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = index.commit(done); !outcome.ok()) {
    return outcome;
  }
  showRebuildStep(console_, "         ... New NAMES.LST Compiled.");
  console_.writeLine("    Total of " +
                     numberToText(static_cast<int64_t>(removed)) +
                     " Users deleted...");
  return bbs::Outcome();
}

// A preview's steps after the plan: who would go, the index checked when
// nobody would, and where the purge would stop.
bbs::Outcome previewPurge(const PurgeRun& run, bbs::RecordFile& users,
                          Planned& planned, IndexReplacement& index,
                          BoardInUse& inUse, int* exitStatus) {
  run.showPreview(planned.plan);
  bool rebuilds = false;
  const bbs::Outcome outcome =
      planned.plan.removals.empty()
          ? run.checkIndex(users, std::move(planned.plan.active),
                           planned.activeUserCount, index, inUse, &rebuilds)
          : run.showPreviewTotal(users, planned.plan);
  if (outcome.ok()) run.foretellStop(planned, rebuilds, index, exitStatus);
  return outcome;
}

}  // namespace

bbs::Outcome purgeBoard(bbs::Env& env, Console& console,
                        bbs::RecordFile& statusFile,
                        const bbs::StatusRecord& status,
                        const bbs::DriveRoot& root, int16_t threshold,
                        ScanMode mode, bool killAsked, int* exitStatus) {
  *exitStatus = bbs::kSucceeded;
  const PurgeRun run(env, console, statusFile, status, root, threshold, mode,
                     killAsked);
  OpenBoard board;
  if (bbs::Outcome outcome = run.open(&board, exitStatus);
      !outcome.ok() || *exitStatus != 0) {
    return outcome;
  }
  bbs::RecordFile& users = *board.users;
  IndexReplacement index(env, root, status, statusFile);
  BoardInUse inUse(env, console);  // the board's files, held to be looked at
  if (bbs::Outcome outcome = run.refuseWhileInUse(users, inUse);
      !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = run.clearWhatAKilledRunLeft(users);
      !outcome.ok()) {
    return outcome;
  }
  Planned planned;
  if (bbs::Outcome outcome = run.plan(users, &planned); !outcome.ok()) {
    return outcome;
  }
  if (run.preview()) {
    return previewPurge(run, users, planned, index, inUse, exitStatus);
  }
  if (planned.plan.removals.empty()) {
    bool rebuilds = false;
    return run.checkIndex(users, std::move(planned.plan.active),
                          planned.activeUserCount, index, inUse, &rebuilds);
  }
  // The planned active users' entries go to the new index, in its order.
  std::vector<IndexEntry> indexed = std::move(planned.plan.active);
  if (bbs::Outcome outcome = run.guard(users, indexed, index); !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = run.flushIndex(users, index); !outcome.ok()) {
    return outcome;
  }
  Applied applied;
  if (bbs::Outcome outcome = run.apply(users, planned, &applied);
      !outcome.ok()) {
    return outcome;
  }
  return run.finish(planned.plan, applied, std::move(indexed), index, inUse);
}

}  // namespace purge
