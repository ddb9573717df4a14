#include "purge/scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/board/board_lock.h"
#include "common/board/record_file.h"
#include "common/board/replacement.h"
#include "common/board/text_field.h"
#include "purge/erasure_list.h"
#include "purge/name_index.h"
#include "purge/user_record.h"

namespace purge {

namespace {

using bbs::numberToText;

// The number in characters `start` and `start` + 1 (1-based) of `text`; 0
// when they are no number or a negative one.
int32_t datePart(std::string_view text, int start) {
  const size_t from = static_cast<size_t>(start - 1);
  // Two digits, as nearly every date has them.
  if (from + 2 <= text.size()) {
    const int tens = text[from] - '0', units = text[from + 1] - '0';
    if (tens >= 0 && tens <= 9 && units >= 0 && units <= 9) {
      return tens * 10 + units;
    }
  }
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

// Month, day and year of `lastOn` as datePart() reads them at 1, 4 and 7,
// when all six are digits, as in nearly every record: false otherwise.
bool sixDigitDate(std::string_view lastOn, int32_t* month, int32_t* day,
                  int32_t* year) {
  if (lastOn.size() < 8) return false;
  const auto digit = [lastOn](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(lastOn[at])) - '0';
  };
  const uint32_t month10 = digit(0), month1 = digit(1), day10 = digit(3),
                 day1 = digit(4), year10 = digit(6), year1 = digit(7);
  if (std::max({month10, month1, day10, day1, year10, year1}) > 9) {
    return false;
  }
  *month = static_cast<int32_t>(month10 * 10 + month1);
  *day = static_cast<int32_t>(day10 * 10 + day1);
  *year = static_cast<int32_t>(year10 * 10 + year1);
  return true;
}

int32_t elapsedFrom(int32_t todayYear, const bbs::Date& today,
                    std::string_view lastOn) {
  int32_t month = 0, day = 0, year = 0;
  if (!sixDigitDate(lastOn, &month, &day, &year)) {
    month = datePart(lastOn, 1);
    day = datePart(lastOn, 4);
    year = datePart(lastOn, 7);
  }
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
  bool keptShown = false;
  std::array<uint8_t, UserRecord::kName.capacity + 1> name{};
  ErasureEntry before;  // for an erasure whose bytes span two pages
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
    // The date is read last: a deleted or exempt user needs none.
    return record[UserRecord::kDeletedFlagOffset] != 1 &&
           (exemption & (1u << (UserRecord::kPurgeExemption % 8))) == 0 &&
           elapsed(record) >= threshold;
  }
};

// Whether the name's length byte and first character lie on either side of
// a 4 KB page edge of the file, so that a power cut could keep one without
// the other.
bool nameStraddlesPage(uint32_t record) {
  return (uint64_t{record} * kUserRecordSize) % 4096 == 4095;
}

// Whether a kill of user `record`, whose bytes are `bytes`, has begun.
bool killBegun(const uint8_t* bytes, uint32_t record) {
  return UserRecord::killBegunIn(bytes, nameStraddlesPage(record));
}

// Whether `bytes` hold a record blanked whole, copied into `user` to see.
bool blankedAlready(UserRecord& user, const uint8_t* bytes) {
  std::copy_n(bytes, user.bytes.size(), user.bytes.begin());
  return user.blanked();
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

void showRebuildStep(Console& console, const char* text) {
  console.endLine();
  console.writeLine(text);
}

using Change = bbs::RecordFile::Change;

// The bytes of a user record that a removal looks at: the texts an erasure
// changes (the name and the personal texts before and after the last-on
// date), the date, the deleted flag, the exemption byte and the personal
// bytes. Only they are read back before a change.
constexpr bbs::ByteRange kExamined[] = {
    {0, 117}, {128, 137}, {139, 367}, {378, 379}, {778, 780}};

// Notes byte `offset` of `live` becoming `value`, unless it is already.
void storeByte(std::span<uint8_t> live, size_t offset, uint8_t value,
               Change* change) {
  if (live[offset] == value) return;
  live[offset] = value;
  change->add(offset, offset + 1);
}

// Which bytes of an erasure a store holds.
enum class ErasePart {
  kName,  // the name's first character, and its length unless a page edge
          // parts them
  kRest,  // everything but kName's bytes
  kAll,
};

// The text at `place` of `live` becomes " ", the rest of its field 0.
// Bytes from `from` of the field on, each run of those that change noted
// at once.
void eraseText(std::span<uint8_t> live, TextFieldPlace place, size_t from,
               Change* change) {
  const size_t end = static_cast<size_t>(place.capacity) + 1;
  uint8_t* field = live.data() + place.offset;
  // The length byte and the space, then zeros. Runs of zeros and of old
  // text are passed over eight bytes at a time: a word holds a zero byte
  // when subtracting 1 from each byte borrows where a byte was 0.
  constexpr uint8_t kHead[2] = {1, ' '};
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  uint64_t word = 0;
  size_t i = from;
  for (; i < 2 && i < end; ++i) {
    if (field[i] == kHead[i]) continue;
    field[i] = kHead[i];
    change->add(place.offset + i, place.offset + i + 1);
  }
  while (i < end) {
    for (; i + 8 <= end; i += 8) {
      std::memcpy(&word, field + i, 8);
      if (word != 0) break;
    }
    while (i < end && field[i] == 0) ++i;
    const size_t run = i;
    for (; i + 8 <= end; i += 8) {
      std::memcpy(&word, field + i, 8);
      if (((word - kOnes) & ~word & kTops) != 0) break;
    }
    while (i < end && field[i] != 0) ++i;
    if (i == run) continue;
    std::memset(field + run, 0, i - run);
    change->add(place.offset + run, place.offset + i);
  }
}

// Erases user `record` in `live`, in an order that a record caught half
// stored always shows: the name " " first (for a name whose length byte
// ends a 4 KB page, its character before its length), then the rest of
// the name, the personal texts and bytes, the deleted flag last.
void eraseInto(std::span<uint8_t> live, uint32_t record, ErasePart part,
               Change* change) {
  const size_t name = UserRecord::kName.offset;
  if (nameStraddlesPage(record)) {
    if (part != ErasePart::kRest) storeByte(live, name + 1, ' ', change);
    if (part != ErasePart::kName) storeByte(live, name, 1, change);
  } else if (part != ErasePart::kRest) {
    storeByte(live, name, 1, change);  // one store with the character
    storeByte(live, name + 1, ' ', change);
  }
  if (part == ErasePart::kName) return;
  eraseText(live, UserRecord::kName, 2, change);
  for (const TextFieldPlace& place : UserRecord::kPersonalTexts) {
    eraseText(live, place, 0, change);
  }
  for (const size_t offset : UserRecord::kPersonalBytes) {
    storeByte(live, offset, 0, change);
  }
  storeByte(live, UserRecord::kDeletedFlagOffset, 1, change);
}

// Changes the records of `removals` through `change`, which is given the
// removal of each.
bbs::Outcome changeRecords(
    bbs::RecordFile& users, const std::vector<Removal*>& removals,
    const std::function<void(Removal&, std::span<uint8_t>, Change*)>& change) {
  std::vector<uint32_t> records;
  records.reserve(removals.size());
  for (const Removal* removal : removals) records.push_back(removal->record);
  size_t next = 0;
  return users.update(
      records,
      [&](uint64_t, std::span<uint8_t> bytes, Change* changed) {
        change(*removals[next++], bytes, changed);
      },
      kExamined);
}

void showKept(Console& console, const std::vector<Removal*>& removals) {
  for (Removal* removal : removals) {
    if (!removal->kept || removal->keptShown) continue;
    removal->keptShown = true;
    console.writeLine("  User #" + numberToText(removal->record) +
                      " has called since; kept.");
  }
}

// Puts the erasure list for `entries` on disk beside USER.LST (at DOS
// path `dosPath`); false when the folder takes no new file.
bool writeErasureList(bbs::Env& env, const bbs::DriveRoot& root,
                      const std::string& dosPath,
                      const std::vector<ErasureEntry>& entries,
                      std::string* hostPath) {
  std::unique_ptr<bbs::PendingReplacement> pending;
  return bbs::resolveDosPath(env, root, dosPath, bbs::PathUse::kCreate,
                             hostPath)
             .ok() &&
         env.prepareReplacement(*hostPath, erasureListContent(entries),
                                &pending)
             .ok() &&
         pending->commit().ok();
}

// Changes USER.LST as planned. The removal lines of each batch reach the
// log before its records change; each record is read again as the file now
// holds it and changed only if the user still qualifies (one who called
// since is kept and said so), and only in the bytes a removal changes.
//
// The changes go through a shared map of the file and are flushed once, at
// the end. Until then any of the 4 KB pages changed may or may not reach
// the disk at a power cut. An erasure whose bytes lie within one page
// reaches it whole or not at all, and even a page caught half written shows
// the name " " first, so that any later run finishes it. One whose bytes
// span two pages could reach it half done, so such users are first listed
// in the erasure list, flushed with its folder, and the next run finishes
// each one the list names that shows any change. When the folder takes no
// new file, their names are blanked and flushed first instead, then
// everything else stored.
bbs::Outcome applyRemovals(bbs::Env& env, const bbs::DriveRoot& root,
                           const std::string& listDosPath, Console& console,
                           bbs::RecordFile& users, Plan& plan,
                           const Rules& rules) {
  std::vector<ErasureEntry> spanning;
  for (const Removal& removal : plan.removals) {
    if (removal.erase && !removal.repair && killSpansPages(removal.record)) {
      spanning.push_back(removal.before);
    }
  }
  std::string listPath;
  const bool listed =
      !spanning.empty() &&
      writeErasureList(env, root, listDosPath, spanning, &listPath);
  const bool namesFirst = !spanning.empty() && !listed;

  std::string line;
  std::vector<Removal*> batch;
  batch.reserve(kBatchSize);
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
        users, batch,
        [&](Removal& removal, std::span<uint8_t> live, Change* change) {
          if (!rules.qualifies(live.data())) {
            removal.kept = true;
            return;
          }
          if (!removal.erase) {
            storeByte(live, UserRecord::kDeletedFlagOffset, 1, change);
          } else if (!namesFirst) {
            eraseInto(live, removal.record, ErasePart::kAll, change);
          } else if (killSpansPages(removal.record)) {
            eraseInto(live, removal.record, ErasePart::kName, change);
          }
        });
    showKept(console, batch);
    if (!outcome.ok()) return outcome;
  }
  std::vector<Removal*> rest;
  for (Removal& removal : plan.removals) {
    if (removal.repair || (namesFirst && removal.erase && !removal.kept)) {
      rest.push_back(&removal);
    }
  }
  if (namesFirst) {
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
  }
  if (!rest.empty()) {
    const bbs::Outcome outcome = changeRecords(
        users, rest,
        [&](Removal& removal, std::span<uint8_t> live, Change* change) {
          if (removal.repair) {
            UserRecord now;
            std::copy(live.begin(), live.end(), now.bytes.begin());
            if (now.deletedFlag() == 1 &&
                now.killBegun(nameStraddlesPage(removal.record))) {
              eraseInto(live, removal.record, ErasePart::kAll, change);
            }
            return;
          }
          if (!rules.qualifies(live.data())) {
            removal.kept = true;
            return;
          }
          eraseInto(live, removal.record,
                    killSpansPages(removal.record) ? ErasePart::kRest
                                                   : ErasePart::kAll,
                    change);
        });
    showKept(console, rest);
    if (!outcome.ok()) return outcome;
  }
  if (listed) {
    // The list goes once what it guards is on disk.
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
    static_cast<void>(env.removeFile(listPath));
  }
  return bbs::Outcome();
}

// Finishes the erasures that a power cut left half stored, as the erasure
// list at DOS path `dosPath` names them, then removes the list.
bbs::Outcome finishCutErasures(bbs::Env& env, const bbs::DriveRoot& root,
                               const std::string& dosPath,
                               bbs::RecordFile& users) {
  std::string hostPath;
  std::unique_ptr<bbs::HostFile> file;
  if (!bbs::resolveDosPath(env, root, dosPath, bbs::PathUse::kOpen, &hostPath)
           .ok() ||
      !env.openForReading(hostPath, &file).ok()) {
    return bbs::Outcome();
  }
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  size_t got = 0;
  if (bbs::Outcome outcome = file->readAt(
          0, bytes.size(), reinterpret_cast<uint8_t*>(bytes.data()), &got);
      !outcome.ok()) {
    return outcome.at("read " + std::string(kErasureListFileName));
  }
  file.reset();
  bytes.resize(got);
  std::vector<ErasureEntry> entries = decodeErasureList(bytes);
  const uint64_t count = users.recordCount();
  std::erase_if(entries, [count](const ErasureEntry& entry) {
    return entry.record == 0 || entry.record >= count;
  });
  std::sort(entries.begin(), entries.end(),
            [](const ErasureEntry& a, const ErasureEntry& b) {
              return a.record < b.record;
            });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const ErasureEntry& a, const ErasureEntry& b) {
                              return a.record == b.record;
                            }),
                entries.end());
  std::vector<uint32_t> records;
  records.reserve(entries.size());
  for (const ErasureEntry& entry : entries) records.push_back(entry.record);
  size_t next = 0;
  if (bbs::Outcome outcome = users.update(
          records,
          [&](uint64_t, std::span<uint8_t> live, Change* change) {
            const ErasureEntry& entry = entries[next++];
            if (erasureCutShort(entry, live.data())) {
              eraseInto(live, entry.record, ErasePart::kAll, change);
            }
          },
          kExamined);
      !outcome.ok()) {
    return outcome;
  }
  if (users.written()) {
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
  }
  static_cast<void>(env.removeFile(hostPath));
  return bbs::Outcome();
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

bbs::Outcome stopScan(bbs::RecordFile& users, const bbs::Outcome& outcome) {
  const bbs::Outcome closed = users.close();
  return outcome.ok() ? closed : outcome;
}

}  // namespace

int32_t elapsedFigure(const bbs::Date& today, std::string_view lastOn) {
  return elapsedFrom(twoDigitYear(today.year), today, lastOn);
}

bbs::Outcome runScan(bbs::Env& env, Console& console,
                     const bbs::StatusRecord& status,
                     const bbs::DriveRoot& root, int16_t threshold,
                     ScanMode mode, int* exitStatus) {
  *exitStatus = 0;
  const bool preview = mode == ScanMode::kPreview;
  const bool killMode = mode == ScanMode::kKill;
  const std::string userPath = status.dataDirectory() + kUserFileName;
  // One run at a time: held until the run ends.
  std::unique_ptr<bbs::BoardLock> lock;
  if (bbs::Outcome outcome = bbs::lockBoard(
          env, root, userPath,
          preview ? bbs::LockMode::kShared : bbs::LockMode::kExclusive, &lock);
      !outcome.ok()) {
    return outcome;
  }
  std::unique_ptr<bbs::RecordFile> users;
  const bbs::Outcome opened =
      bbs::RecordFile::open(env, userPath, root, kUserRecordSize, &users,
                            preview ? bbs::RecordFile::Access::kRead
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
  // preview touches nothing. With the lock held, no other run is writing
  // any.
  const std::string listDosPath = status.dataDirectory() + kErasureListFileName;
  if (!preview) {
    bbs::removeLeftoverReplacements(
        env, root,
        {bbs::kStatusFileName, status.dataDirectory() + kNameIndexFileName,
         listDosPath, status.bulletinDirectory() + "BULLET.ANS"});
    // Erasures a power cut left half done are finished first.
    if (bbs::Outcome outcome =
            finishCutErasures(env, root, listDosPath, *users);
        !outcome.ok()) {
      return stopScan(*users, explainUserFileStop(*users, outcome));
    }
    users->seek(1);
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

  // The plan: one pass over USER.LST, nothing written.
  Plan plan;
  // Room for every user in both lists, so that neither is ever copied to
  // grow: the host hands out pages of it only as they are first written,
  // so room not used costs no memory.
  plan.active.reserve(static_cast<size_t>(count));
  plan.removals.reserve(static_cast<size_t>(count));
  // Each record is decoded where it lies in the read-ahead buffer.
  UserRecord user;
  for (uint64_t j = 1; j < count; ++j) {
    const uint8_t* bytes = nullptr;
    if (bbs::Outcome outcome = users->readInPlace(&bytes); !outcome.ok()) {
      return stopScan(*users, outcome);
    }
    const auto number = static_cast<uint32_t>(j);
    const uint8_t deleted = bytes[UserRecord::kDeletedFlagOffset];
    if (rules.qualifies(bytes)) {
      Removal removal;
      removal.record = number;
      removal.elapsed = rules.elapsed(bytes);
      removal.erase = killMode || killBegun(bytes, number);
      std::copy_n(bytes, removal.name.size(), removal.name.begin());
      if (removal.erase && killSpansPages(number)) {
        removal.before = erasureEntryFor(number, bytes);
      }
      plan.removals.push_back(removal);
      ++plan.listed;
    } else if (deleted == 0) {
      plan.active.push_back(indexEntryFor(bytes, static_cast<int16_t>(j)));
    } else if (deleted == 1 && killBegun(bytes, number) && !preview &&
               !blankedAlready(user, bytes)) {
      Removal removal;
      removal.record = number;
      removal.erase = true;
      removal.repair = true;
      plan.removals.push_back(removal);
    }
  }
  // STATUS.DAT as it is now, with the lock held.
  bbs::StatusRecord current;
  {
    std::unique_ptr<bbs::RecordFile> statusFile;
    bbs::Outcome outcome = bbs::RecordFile::open(
        env, bbs::kStatusFileName, bbs::DriveRoot{}, bbs::kStatusRecordSize,
        &statusFile, bbs::RecordFile::Access::kRead);
    if (outcome.ok()) outcome = statusFile->read(current.bytes);
    if (outcome.ok()) outcome = statusFile->close();
    if (!outcome.ok()) return stopScan(*users, outcome);
  }

  if (preview) {
    std::string line;
    for (const Removal& removal : plan.removals) {
      showRemoval(console, removal, line, "...Would be deleted", 48);
    }
  }
  if (plan.listed == 0) {
    if (!plan.removals.empty()) {
      // Only kills cut short to finish: the index is as it was.
      if (bbs::Outcome outcome = applyRemovals(env, root, listDosPath, console,
                                               *users, plan, rules);
          !outcome.ok()) {
        return stopScan(*users, explainUserFileStop(*users, outcome));
      }
    }
    if (bbs::Outcome outcome = users->close(); !outcome.ok()) return outcome;
    const IndexState state =
        checkNameIndex(env, root, status.dataDirectory(), plan.active,
                       current.activeUserCount());
    const std::string rebuilt = preview ? "would be rebuilt." : "is rebuilt.";
    if (state == IndexState::kIndexStale) {
      console.writeLine("  NAMES.LST no longer matches USER.LST, so it " +
                        rebuilt);
    } else if (state == IndexState::kCountWrong) {
      console.writeLine(
          "  The active user count in STATUS.DAT is wrong, so it " + rebuilt);
    }
    if (state != IndexState::kMatches && !preview) {
      showRebuildStep(console, "  Reading Records....");
      showRebuildStep(console, "  Sorting Records....");
      sortIndexEntries(plan.active);
      IndexReplacement index(env, root, current);
      if (bbs::Outcome outcome = index.prepare(plan.active); !outcome.ok()) {
        return outcome;
      }
      if (bbs::Outcome outcome = index.commit(""); !outcome.ok())
        return outcome;
      showRebuildStep(console, "         ... New NAMES.LST Compiled.");
    }
    console.writeLine("    No users found to delete. All users active.");
    return bbs::Outcome();
  }
  if (preview) {
    console.writeLine("    Total of " +
                      numberToText(static_cast<int64_t>(plan.listed)) +
                      " Users would be deleted...");
    return users->close();
  }

  // Everything the purge will put in place is made ready and checked
  // before USER.LST changes.
  std::vector<IndexEntry>& sorted = plan.active;
  sortIndexEntries(sorted);
  IndexReplacement index(env, root, current);
  if (bbs::Outcome outcome = index.prepare(sorted); !outcome.ok()) {
    return stopScan(*users, outcome);
  }
  if (bbs::Outcome outcome =
          applyRemovals(env, root, listDosPath, console, *users, plan, rules);
      !outcome.ok()) {
    return stopScan(*users, explainUserFileStop(*users, outcome));
  }
  if (bbs::Outcome outcome = users->close(); !outcome.ok()) {
    return explainUserFileStop(*users, outcome);
  }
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

}  // namespace purge
