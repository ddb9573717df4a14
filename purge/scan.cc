#include "purge/scan.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/board/board_lock.h"
#include "common/board/record_file.h"
#include "common/board/replacement.h"
#include "common/board/text_field.h"
#include "purge/name_index.h"
#include "purge/user_record.h"

namespace purge {

namespace {

using bbs::numberToText;

// The number in characters `start` and `start` + 1 (1-based) of `text`; 0
// when they are no number or a negative one.
int32_t datePart(std::string_view text, int start) {
  const size_t from = static_cast<size_t>(start - 1);
  const std::string_view part =
      from < text.size() ? text.substr(from, 2) : std::string_view();
  return std::max(bbs::textToNumber(part).value, 0);
}

// Characters 3 and 4 of the four-digit year: 1993 gives 93, 2005 gives 5.
int32_t twoDigitYear(int year) { return datePart(numberToText(year), 3); }

// The characters of the text field at `place` of `user`, where they lie.
std::string_view fieldText(const uint8_t* record, TextFieldPlace place) {
  const size_t length = std::min<size_t>(record[place.offset],
                                         static_cast<size_t>(place.capacity));
  return std::string_view(
      reinterpret_cast<const char*>(record + place.offset + 1), length);
}

int32_t elapsedFrom(int32_t todayYear, const bbs::Date& today,
                    std::string_view lastOn) {
  const int32_t month = datePart(lastOn, 1);
  const int32_t day = datePart(lastOn, 4);
  const int32_t year = datePart(lastOn, 7);
  int32_t years = todayYear - year;
  if (years < -19) years += 100;
  if (years > 80) years -= 100;
  return 365 * years + 30 * (today.month - month) + (today.day - day);
}

// One user the purge removes, as the plan found the record.
struct Removal {
  uint32_t record = 0;
  int32_t elapsed = 0;
  bool erase = false;   // the personal fields are blanked too
  bool repair = false;  // deleted already by a kill cut short: the blanking
                        // is finished, nothing is listed
  bool kept = false;    // called again since the plan: left as it is
  std::array<uint8_t, UserRecord::kName.capacity + 1> name{};
};

// What the scan found: who goes, and who stays in the index.
struct Plan {
  std::vector<Removal> removals;   // by record number
  std::vector<IndexEntry> active;  // by record number
  size_t listed = 0;               // removals that are not repairs
};

// The rules a user must meet to be removed, read from `record` as it is.
struct Rules {
  int32_t todayYear;
  bbs::Date today;
  int16_t threshold;

  int32_t elapsed(const uint8_t* record) const {
    return elapsedFrom(todayYear, today,
                       fieldText(record, UserRecord::kLastOnDate));
  }
  bool qualifies(const uint8_t* record) const {
    const uint8_t exemption = record[UserRecord::kExemptionSetOffset +
                                     UserRecord::kPurgeExemption / 8];
    return elapsed(record) >= threshold &&
           record[UserRecord::kDeletedFlagOffset] != 1 &&
           (exemption & (1u << (UserRecord::kPurgeExemption % 8))) == 0;
  }
};

// Whether the name's length byte and first character lie on either side of
// a 4 KB page edge of the file, so that a power cut could keep one without
// the other.
bool nameStraddlesPage(uint32_t record) {
  return (uint64_t{record} * kUserRecordSize) % 4096 == 4095;
}

// Removal lines go out in batches, each flushed before its records change.
constexpr size_t kBatchSize = 512;

void showRemoval(Console& console, const Removal& removal, std::string& line,
                 const char* verdict, size_t verdictColumn) {
  line = "  User #";
  line += numberToText(removal.record);
  line += " (";
  line.append(fieldText(removal.name.data(),
                        TextFieldPlace{0, UserRecord::kName.capacity}));
  line += ") : ";
  line += numberToText(removal.elapsed);
  line += " Days since last on..";
  console.writeLine(line);
  line.assign(verdictColumn, ' ');
  line += verdict;
  console.writeLine(line);
}

// One step of the index rebuild on a line of its own, as the board's own
// rebuild shows it.
void showRebuildStep(Console& console, const char* text) {
  console.endLine();
  console.writeLine(text);
}

// Changes `records` of USER.LST in place through `change`, which is given
// the removal of each.
bbs::Outcome changeRecords(
    bbs::RecordFile& users, std::vector<Removal*>& removals,
    const std::function<bbs::RecordFile::Change(Removal&, std::span<uint8_t>)>&
        change) {
  std::vector<uint32_t> records;
  records.reserve(removals.size());
  for (const Removal* removal : removals) records.push_back(removal->record);
  size_t next = 0;
  return users.update(records, [&](uint64_t, std::span<uint8_t> bytes) {
    return change(*removals[next++], bytes);
  });
}

// The bytes from the first to the last that differ between `live` and
// `wanted`, copied over.
bbs::RecordFile::Change copyDifferences(std::span<uint8_t> live,
                                        const UserRecord& wanted, size_t from,
                                        size_t to) {
  bbs::RecordFile::Change changed{to, from};
  for (size_t i = from; i < to; ++i) {
    if (live[i] != wanted.bytes[i]) {
      changed.begin = std::min(changed.begin, i);
      changed.end = i + 1;
    }
  }
  if (changed.begin >= changed.end) return {};
  std::copy(wanted.bytes.begin() + static_cast<ptrdiff_t>(changed.begin),
            wanted.bytes.begin() + static_cast<ptrdiff_t>(changed.end),
            live.begin() + static_cast<ptrdiff_t>(changed.begin));
  return changed;
}

UserRecord erasedFrom(std::span<const uint8_t> live) {
  UserRecord wanted;
  std::copy(live.begin(), live.end(), wanted.bytes.begin());
  wanted.blankPersonalFields();
  wanted.markDeleted();
  return wanted;
}

// Changes USER.LST as planned. The removal lines of each batch reach the
// log before its records change; each record is read again as the file now
// holds it and changed only if the user still qualifies (one who called
// since is kept and said so), and only in the bytes a removal changes.
//
// A kill blanks in an order that a power cut cannot spoil: first every
// name becomes " " (for a name split by a page edge, its character first,
// then its length), flushed; then the rest of the fields and the deleted
// flag, flushed. A record whose name reads " " is therefore always one whose
// kill has begun, and any later run finishes it: a deleted user is never
// left with personal data.
bbs::Outcome applyRemovals(Console& console, bbs::RecordFile& users, Plan& plan,
                           const Rules& rules, bool killMode) {
  std::string line;
  std::vector<Removal*> batch;
  batch.reserve(kBatchSize);
  bool straddlers = false;
  for (size_t first = 0; first < plan.removals.size();) {
    batch.clear();
    size_t end = first;
    for (; end < plan.removals.size() && batch.size() < kBatchSize; ++end) {
      Removal& removal = plan.removals[end];
      if (removal.repair) continue;
      batch.push_back(&removal);
      showRemoval(console, removal, line,
                  removal.erase ? "...Erased" : "...Deleted",
                  removal.erase ? 56 : 57);
    }
    first = end;
    if (batch.empty()) continue;
    console.flush();
    const bbs::Outcome outcome = changeRecords(
        users, batch, [&](Removal& removal, std::span<uint8_t> live) {
          if (!rules.qualifies(live.data())) {
            removal.kept = true;
            return bbs::RecordFile::Change{};
          }
          if (!removal.erase) {
            UserRecord wanted;
            std::copy(live.begin(), live.end(), wanted.bytes.begin());
            wanted.markDeleted();
            return copyDifferences(live, wanted, 0, kUserRecordSize);
          }
          const UserRecord wanted = erasedFrom(live);
          if (nameStraddlesPage(removal.record)) {
            straddlers = true;
            return copyDifferences(live, wanted, 1, 2);
          }
          return copyDifferences(live, wanted, 0, 2);
        });
    for (const Removal* removal : batch) {
      if (!removal->kept) continue;
      console.writeLine("  User #" + numberToText(removal->record) +
                        " has called since; kept.");
    }
    if (!outcome.ok()) return outcome;
  }
  const bool anyErased =
      killMode || std::any_of(plan.removals.begin(), plan.removals.end(),
                              [](const Removal& r) { return r.erase; });
  if (!anyErased) return bbs::Outcome();

  std::vector<Removal*> erased;
  for (Removal& removal : plan.removals) {
    if (removal.erase && !removal.kept) erased.push_back(&removal);
  }
  if (erased.empty()) return bbs::Outcome();
  if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
  if (straddlers) {
    if (bbs::Outcome outcome = changeRecords(
            users, erased,
            [](Removal& removal, std::span<uint8_t> live) {
              if (!nameStraddlesPage(removal.record) || removal.repair) {
                return bbs::RecordFile::Change{};
              }
              return copyDifferences(live, erasedFrom(live), 0, 1);
            });
        !outcome.ok()) {
      return outcome;
    }
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
  }
  return changeRecords(users, erased, [](Removal&, std::span<uint8_t> live) {
    return copyDifferences(live, erasedFrom(live), 0, kUserRecordSize);
  });
}

// Why a file could not be put in place, in a few words.
std::string whyNotReplaced(bbs::Env& env, const bbs::FileReplacement& file,
                           const bbs::Outcome& outcome) {
  std::string reason;
  if (!env.checkReplaceable(file.hostPath, &reason).ok()) return reason;
  switch (outcome.errorNumber()) {
    case bbs::kWriteFailed:
      return "the disk is full";
    case bbs::kAccessDenied:
      return "access denied";
    default:
      return "error " + numberToText(outcome.errorNumber());
  }
}

// The new STATUS.DAT and NAMES.LST, made ready to be put in place.
class IndexReplacement {
 public:
  IndexReplacement(bbs::Env& env, const bbs::DriveRoot& root,
                   const bbs::StatusRecord& status)
      : env_(env), root_(root), status_(status) {}

  // Makes both files ready for `active` (sorted into index order): written
  // beside and flushed, or room reserved for a rewrite in place, after both
  // were found replaceable. Nothing the board sees changes.
  bbs::Outcome prepare(const std::vector<IndexEntry>& active) {
    pending_.clear();
    files_.clear();
    status_.setActiveUserCount(static_cast<int16_t>(active.size()));
    names_ = nameIndexContent(active);
    for (const auto& [dosPath, root, contents] :
         {std::tuple<std::string, bbs::DriveRoot, std::string_view>{
              bbs::kStatusFileName, bbs::DriveRoot{},
              std::string_view(
                  reinterpret_cast<const char*>(status_.bytes.data()),
                  status_.bytes.size())},
          {status_.dataDirectory() + kNameIndexFileName, root_, names_}}) {
      const std::string fileName = bbs::fileNameOf(dosPath);
      std::string hostPath;
      if (bbs::Outcome outcome = bbs::resolveDosPath(
              env_, root, dosPath, bbs::PathUse::kCreate, &hostPath);
          !outcome.ok()) {
        return outcome.at("write " + fileName);
      }
      files_.push_back({hostPath, contents, fileName});
    }
    return bbs::prepareFiles(env_, files_, &pending_);
  }

  // Puts both in place, STATUS.DAT first. `done` says what the run already
  // changed ("USER.LST has been purged"), for the sysop should this fail.
  bbs::Outcome commit(const std::string& done) {
    size_t placed = 0;
    const bbs::Outcome outcome =
        bbs::commitFiles(env_, files_, pending_, &placed);
    if (outcome.ok()) return outcome;
    const bbs::FileReplacement& failed = files_[placed];
    std::string said = done.empty() ? "" : done + "; ";
    if (placed > 0) said += "STATUS.DAT has been rewritten; ";
    said += failed.fileName + " could not be replaced (" +
            whyNotReplaced(env_, failed, outcome) +
            "); the next run rebuilds " +
            (placed == 0 ? "it and NAMES.LST." : "it.");
    if (done.empty() && placed == 0) {
      said = failed.fileName + " could not be replaced (" +
             whyNotReplaced(env_, failed, outcome) + "); nothing was changed.";
    }
    return outcome.explained(said);
  }

 private:
  bbs::Env& env_;
  const bbs::DriveRoot& root_;
  bbs::StatusRecord status_;
  std::string names_;
  std::vector<bbs::FileReplacement> files_;
  std::vector<std::unique_ptr<bbs::PendingReplacement>> pending_;
};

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
                      : "USER.LST could not be changed (" + reason +
                            "); nothing was changed.");
}

// Closes USER.LST after `outcome` stopped the scan; the stop is what is
// reported, a failed close only when nothing else stopped it.
bbs::Outcome stopScan(bbs::RecordFile& users, const bbs::Outcome& outcome) {
  const bbs::Outcome closed = users.close();
  return outcome.ok() ? closed : outcome;
}

}  // namespace

int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn) {
  return elapsedFrom(twoDigitYear(today.year), today, lastOn);
}

namespace {

// One run of the scan: the board, its open USER.LST and how the run goes.
struct Scan {
  bbs::Env& env;
  Console& console;
  const bbs::StatusRecord& status;
  const bbs::DriveRoot& root;
  bool preview;
  bool killMode;
  std::unique_ptr<bbs::BoardLock> lock;  // held until the run ends
  std::unique_ptr<bbs::RecordFile> users;
};

// Takes the board's run lock and opens USER.LST, placed at its first user.
// A file that cannot be opened, or holds more users than a name index can,
// is said on the console and makes `*exitStatus` 1.
bbs::Outcome openUserFile(Scan& scan, int* exitStatus) {
  Console& console = scan.console;
  const std::string userPath = scan.status.dataDirectory() + kUserFileName;
  if (bbs::Outcome outcome = bbs::lockBoard(
          scan.env, scan.root, userPath,
          scan.preview ? bbs::LockMode::kShared : bbs::LockMode::kExclusive,
          &scan.lock);
      !outcome.ok()) {
    return outcome;
  }
  const bbs::Outcome opened = bbs::RecordFile::open(
      scan.env, userPath, scan.root, kUserRecordSize, &scan.users,
      scan.preview ? bbs::RecordFile::Access::kRead
                   : bbs::RecordFile::Access::kReadWrite);
  if (!opened.ok()) {
    console.endLine();
    // Why, when that is more than a missing or locked file.
    if (!opened.explanation().empty()) {
      console.writeFailureLine(opened.explanation());
    }
    console.writeFailureLine(
        " Could not find/open Telegard 2.5 USER.LST - ???");
    console.endLine();
    *exitStatus = 1;
    return bbs::Outcome();
  }
  const uint64_t count = scan.users->recordCount();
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
  scan.users->seek(1);
  return bbs::Outcome();
}

// The plan: one pass over USER.LST, nothing written. Who goes, the kills a
// killed run left unfinished (not in a preview), and the active users.
bbs::Outcome planScan(Scan& scan, const Rules& rules, Plan* plan) {
  const uint64_t count = scan.users->recordCount();
  plan->active.reserve(static_cast<size_t>(count));
  UserRecord user;
  for (uint64_t j = 1; j < count; ++j) {
    if (bbs::Outcome outcome = scan.users->read(user.bytes); !outcome.ok()) {
      return outcome;
    }
    const auto number = static_cast<uint32_t>(j);
    if (rules.qualifies(user.bytes.data())) {
      Removal removal;
      removal.record = number;
      removal.elapsed = rules.elapsed(user.bytes.data());
      removal.erase =
          scan.killMode || user.killBegun(nameStraddlesPage(number));
      std::copy_n(user.bytes.begin(), removal.name.size(),
                  removal.name.begin());
      plan->removals.push_back(removal);
      ++plan->listed;
    } else if (user.deletedFlag() == 0) {
      plan->active.push_back(
          indexEntryFor(user.bytes.data(), static_cast<int16_t>(j)));
    } else if (user.deletedFlag() == 1 &&
               user.killBegun(nameStraddlesPage(number)) && !user.blanked() &&
               !scan.preview) {
      Removal removal;
      removal.record = number;
      removal.erase = true;
      removal.repair = true;
      plan->removals.push_back(removal);
    }
  }
  return bbs::Outcome();
}

// STATUS.DAT as it is now, with the lock held.
bbs::Outcome readCurrentStatus(bbs::Env& env, bbs::StatusRecord* current) {
  std::unique_ptr<bbs::RecordFile> statusFile;
  bbs::Outcome outcome = bbs::RecordFile::open(
      env, bbs::kStatusFileName, bbs::DriveRoot{}, bbs::kStatusRecordSize,
      &statusFile, bbs::RecordFile::Access::kRead);
  if (outcome.ok()) outcome = statusFile->read(current->bytes);
  if (outcome.ok()) outcome = statusFile->close();
  return outcome;
}

// The end of a scan that found nobody to remove: kills a killed run left
// unfinished are finished, and an index or count that no longer matches
// USER.LST is rebuilt (in a preview, only said).
bbs::Outcome finishWithNobodyRemoved(Scan& scan, Plan& plan, const Rules& rules,
                                     const bbs::StatusRecord& current) {
  Console& console = scan.console;
  if (!plan.removals.empty()) {
    // Only kills cut short to finish: the index is as it was.
    if (bbs::Outcome outcome =
            applyRemovals(console, *scan.users, plan, rules, scan.killMode);
        !outcome.ok()) {
      return stopScan(*scan.users, explainUserFileStop(*scan.users, outcome));
    }
  }
  if (bbs::Outcome outcome = scan.users->close(); !outcome.ok()) {
    return outcome;
  }
  const IndexState state =
      checkNameIndex(scan.env, scan.root, scan.status.dataDirectory(),
                     plan.active, current.activeUserCount());
  const std::string rebuilt =
      scan.preview ? "would be rebuilt." : "is rebuilt.";
  if (state == IndexState::kIndexStale) {
    console.writeLine("  NAMES.LST no longer matches USER.LST, so it " +
                      rebuilt);
  } else if (state == IndexState::kCountWrong) {
    console.writeLine("  The active user count in STATUS.DAT is wrong, so it " +
                      rebuilt);
  }
  if (state != IndexState::kMatches && !scan.preview) {
    showRebuildStep(console, "  Reading Records....");
    showRebuildStep(console, "  Sorting Records....");
    sortIndexEntries(plan.active);
    IndexReplacement index(scan.env, scan.root, current);
    if (bbs::Outcome outcome = index.prepare(plan.active); !outcome.ok()) {
      return outcome;
    }
    if (bbs::Outcome outcome = index.commit(""); !outcome.ok()) {
      return outcome;
    }
    showRebuildStep(console, "         ... New NAMES.LST Compiled.");
  }
  console.writeLine("    No users found to delete. All users active.");
  return bbs::Outcome();
}

// Changes USER.LST as planned and closes it, on the disk before anything
// else is put in place.
bbs::Outcome applyScan(Scan& scan, Plan& plan, const Rules& rules) {
  if (bbs::Outcome outcome =
          applyRemovals(scan.console, *scan.users, plan, rules, scan.killMode);
      !outcome.ok()) {
    return stopScan(*scan.users, explainUserFileStop(*scan.users, outcome));
  }
  if (bbs::Outcome outcome = scan.users->close(); !outcome.ok()) {
    return explainUserFileStop(*scan.users, outcome);
  }
  return bbs::Outcome();
}

// Puts the new index and count in place after USER.LST changed: `sorted`
// holds the active users the plan found, and those who called since and
// were kept join them.
bbs::Outcome finishScan(Scan& scan, const Plan& plan,
                        std::vector<IndexEntry>& sorted,
                        IndexReplacement& index) {
  Console& console = scan.console;
  size_t removed = 0;
  bool anyKept = false;
  for (const Removal& removal : plan.removals) {
    if (removal.repair) continue;
    if (removal.kept) {
      anyKept = true;
      sorted.push_back(indexEntryFor(removal.name.data(),
                                     static_cast<int16_t>(removal.record)));
    } else {
      ++removed;
    }
  }
  showRebuildStep(console, "  Reading Records....");
  showRebuildStep(console, "  Sorting Records....");
  const std::string done = removed > 0 ? "USER.LST has been purged" : "";
  if (anyKept) {
    // Those who called since stay in the index.
    sortIndexEntries(sorted);
    if (bbs::Outcome outcome = index.prepare(sorted); !outcome.ok()) {
      return outcome.explained(
          done + "; " + outcome.location().substr(6) +
          " could not be made ready; the next run rebuilds it.");
    }
  }
  if (bbs::Outcome outcome = index.commit(done); !outcome.ok()) return outcome;
  showRebuildStep(console, "         ... New NAMES.LST Compiled.");
  console.writeLine("    Total of " +
                    numberToText(static_cast<int64_t>(removed)) +
                    " Users deleted...");
  return bbs::Outcome();
}

}  // namespace

bbs::Outcome runScan(bbs::Env& env, Console& console,
                     const bbs::StatusRecord& status,
                     const bbs::DriveRoot& root, int16_t threshold,
                     ScanMode mode, int* exitStatus) {
  *exitStatus = 0;
  Scan scan{env,
            console,
            status,
            root,
            mode == ScanMode::kPreview,
            mode == ScanMode::kKill,
            nullptr,
            nullptr};
  if (bbs::Outcome outcome = openUserFile(scan, exitStatus);
      !outcome.ok() || *exitStatus != 0) {
    return outcome;
  }
  // New content a killed run left beside the board's files goes first; a
  // preview touches nothing. With the lock held, no other run is writing
  // any.
  if (!scan.preview) {
    bbs::removeLeftoverReplacements(
        env, root,
        {bbs::kStatusFileName, status.dataDirectory() + kNameIndexFileName,
         status.bulletinDirectory() + "BULLET.ANS"});
  }
  const bbs::Date today = env.today();
  const Rules rules{twoDigitYear(today.year), today, threshold};
  console.writeLine("Current System Date setting is " +
                    numberToText(today.month) + "/" + numberToText(today.day) +
                    "/" + numberToText(rules.todayYear));
  console.endLine();
  console.writeLine(" Checking for users not on in " + numberToText(threshold) +
                    " days..");
  console.endLine();

  Plan plan;
  bbs::StatusRecord current;
  if (bbs::Outcome outcome = planScan(scan, rules, &plan); !outcome.ok()) {
    return stopScan(*scan.users, outcome);
  }
  if (bbs::Outcome outcome = readCurrentStatus(env, &current); !outcome.ok()) {
    return stopScan(*scan.users, outcome);
  }
  if (scan.preview) {
    std::string line;
    for (const Removal& removal : plan.removals) {
      showRemoval(console, removal, line, "...Would be deleted", 48);
    }
  }
  if (plan.listed == 0) {
    return finishWithNobodyRemoved(scan, plan, rules, current);
  }
  if (scan.preview) {
    console.writeLine("    Total of " +
                      numberToText(static_cast<int64_t>(plan.listed)) +
                      " Users would be deleted...");
    return scan.users->close();
  }
  // Prepare: everything the purge will put in place is made ready and
  // checked before USER.LST changes.
  std::vector<IndexEntry> sorted = plan.active;
  sortIndexEntries(sorted);
  IndexReplacement index(env, root, current);
  if (bbs::Outcome outcome = index.prepare(sorted); !outcome.ok()) {
    return stopScan(*scan.users, outcome);
  }
  if (bbs::Outcome outcome = applyScan(scan, plan, rules); !outcome.ok()) {
    return outcome;
  }
  return finishScan(scan, plan, sorted, index);
}

}  // namespace purge
