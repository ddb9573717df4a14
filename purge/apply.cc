#include "purge/apply.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "common/host/file_replacement.h"
#include "purge/erasure_list.h"
#include "purge/removal_lines.h"

namespace purge {

namespace {

// Removal lines go out in batches, each flushed before its records change.
constexpr size_t kBatchSize = 512;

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

// The stretches of a user record that the texts a kill blanks (the name and
// the personal texts) fill, in ascending order, neighbouring fields as one.
struct KilledTexts {
  std::array<bbs::ByteRange, std::size(UserRecord::kPersonalTexts) + 1>
      stretches{};
  size_t count = 0;
};

constexpr KilledTexts makeKilledTexts() {
  KilledTexts killed;
  std::array<TextFieldPlace, std::size(UserRecord::kPersonalTexts) + 1>
      places{};
  places[0] = UserRecord::kName;
  std::copy(std::begin(UserRecord::kPersonalTexts),
            std::end(UserRecord::kPersonalTexts), places.begin() + 1);
  std::sort(places.begin(), places.end(),
            [](const TextFieldPlace& a, const TextFieldPlace& b) {
              return a.offset < b.offset;
            });
  for (const TextFieldPlace& place : places) {
    const size_t end = place.offset + static_cast<size_t>(place.capacity) + 1;
    if (killed.count > 0 &&
        killed.stretches[killed.count - 1].end == place.offset) {
      killed.stretches[killed.count - 1].end = end;
    } else {
      killed.stretches[killed.count++] = {place.offset, end};
    }
  }
  return killed;
}

constexpr KilledTexts kKilledTexts = makeKilledTexts();

// A record as a kill leaves it: UserRecord::blankPersonalFields() is the
// one word on what the blanked texts hold.
const UserRecord& blankedRecord() {
  static const UserRecord blank = [] {
    UserRecord record;
    record.blankPersonalFields();
    return record;
  }();
  return blank;
}

// Where the first byte of [begin, end) in which `a` and `b` differ lies,
// `end` when none does; eight bytes at a time.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t begin,
                       size_t end) {
  size_t i = begin;
  for (; i + 8 <= end; i += 8) {
    uint64_t first = 0, second = 0;
    std::memcpy(&first, a + i, 8);
    std::memcpy(&second, b + i, 8);
    if (first == second) continue;
    const uint64_t differences = first ^ second;
    return i + static_cast<size_t>(std::endian::native == std::endian::little
                                       ? std::countr_zero(differences) / 8
                                       : std::countl_zero(differences) / 8);
  }
  while (i < end && a[i] == b[i]) ++i;
  return i;
}

// One past the last byte of [begin, end) in which `a` and `b` differ,
// `begin` when none does; eight bytes at a time from the end.
size_t lastDifferenceEnd(const uint8_t* a, const uint8_t* b, size_t begin,
                         size_t end) {
  size_t i = end;
  for (; i >= begin + 8; i -= 8) {
    uint64_t first = 0, second = 0;
    std::memcpy(&first, a + i - 8, 8);
    std::memcpy(&second, b + i - 8, 8);
    if (first == second) continue;
    const uint64_t differences = first ^ second;
    return i - static_cast<size_t>(std::endian::native == std::endian::little
                                       ? std::countl_zero(differences) / 8
                                       : std::countr_zero(differences) / 8);
  }
  while (i > begin && a[i - 1] == b[i - 1]) --i;
  return i;
}

// Bytes [begin, end) of `live` become those of `wanted`. A kill blanks its
// fields whole, so the bytes from the first that changes to the last that
// changes are stored as one run; none when none changes.
void storeStretch(std::span<uint8_t> live, const uint8_t* wanted, size_t begin,
                  size_t end, Change* change) {
  uint8_t* bytes = live.data();
  const size_t first = firstDifference(bytes, wanted, begin, end);
  if (first == end) return;
  const size_t last = lastDifferenceEnd(bytes, wanted, first, end);
  std::memcpy(bytes + first, wanted + first, last - first);
  change->add(first, last);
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
  // The name's first two bytes are done.
  const uint8_t* const blank = blankedRecord().bytes.data();
  for (size_t k = 0; k < kKilledTexts.count; ++k) {
    const bbs::ByteRange stretch = kKilledTexts.stretches[k];
    storeStretch(live, blank, std::max(stretch.begin, name + 2), stretch.end,
                 change);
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
         bbs::prepareFileReplacement(env, *hostPath,
                                     erasureListContent(entries), &pending)
             .ok() &&
         pending->commit().ok();
}

// How the erasures whose bytes span two pages are guarded against a power
// cut: by the erasure list on disk (`listed`, at host path `listPath`), or,
// when the folder takes no new file, by their names blanked and flushed
// before anything else (`namesFirst`).
struct SpanningGuard {
  bool listed = false;
  bool namesFirst = false;
  std::string listPath;
};

// Puts the erasure list on disk for the planned erasures that span two
// pages, if any.
SpanningGuard guardSpanningErasures(bbs::Env& env, const bbs::DriveRoot& root,
                                    const std::string& listDosPath,
                                    const Plan& plan) {
  std::vector<ErasureEntry> spanning;
  for (const Removal& removal : plan.removals) {
    if (removal.erase && !removal.repair && killSpansPages(removal.record)) {
      spanning.push_back(removal.before);
    }
  }
  SpanningGuard guard;
  guard.listed =
      !spanning.empty() &&
      writeErasureList(env, root, listDosPath, spanning, &guard.listPath);
  guard.namesFirst = !spanning.empty() && !guard.listed;
  return guard;
}

// Lists and changes the removals that are no repairs, in batches: each
// batch's lines are flushed, then its records changed. With `namesFirst`,
// of an erasure that spans two pages only the name is blanked, and the
// rest of every erasure is left to storeRest().
bbs::Outcome storeInBatches(Console& console, bbs::RecordFile& users,
                            Plan& plan, const RemovalRules& rules,
                            bool namesFirst) {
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
  return bbs::Outcome();
}

// Finishes the repairs, and with `namesFirst` (the names already blanked
// are flushed first) the rest of every erasure not kept.
bbs::Outcome storeRest(Console& console, bbs::RecordFile& users, Plan& plan,
                       const RemovalRules& rules, bool namesFirst) {
  std::vector<Removal*> rest;
  for (Removal& removal : plan.removals) {
    if (removal.repair || (namesFirst && removal.erase && !removal.kept)) {
      rest.push_back(&removal);
    }
  }
  if (namesFirst) {
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
  }
  if (rest.empty()) return bbs::Outcome();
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
        eraseInto(
            live, removal.record,
            killSpansPages(removal.record) ? ErasePart::kRest : ErasePart::kAll,
            change);
      });
  showKept(console, rest);
  return outcome;
}

// Reads the erasure list at DOS path `listDosPath` into `*entries`: those
// of users 1 to `userCount` - 1, once each, by record number. `*found` says
// whether there is a list, at host path `*hostPath`.
bbs::Outcome readErasureList(bbs::Env& env, const bbs::DriveRoot& root,
                             const std::string& listDosPath, uint64_t userCount,
                             std::string* hostPath, bool* found,
                             std::vector<ErasureEntry>* entries) {
  std::unique_ptr<bbs::HostFile> file;
  *found =
      bbs::resolveDosPath(env, root, listDosPath, bbs::PathUse::kOpen, hostPath)
          .ok() &&
      env.openForReading(*hostPath, &file).ok();
  if (!*found) return bbs::Outcome();
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  size_t got = 0;
  if (bbs::Outcome outcome = file->readAt(
          0, bytes.size(), reinterpret_cast<uint8_t*>(bytes.data()), &got);
      !outcome.ok()) {
    return outcome.at("read " + std::string(kErasureListFileName));
  }
  file.reset();
  bytes.resize(got);
  *entries = decodeErasureList(bytes);
  std::erase_if(*entries, [userCount](const ErasureEntry& entry) {
    return entry.record == 0 || entry.record >= userCount;
  });
  std::sort(entries->begin(), entries->end(),
            [](const ErasureEntry& a, const ErasureEntry& b) {
              return a.record < b.record;
            });
  entries->erase(std::unique(entries->begin(), entries->end(),
                             [](const ErasureEntry& a, const ErasureEntry& b) {
                               return a.record == b.record;
                             }),
                 entries->end());
  return bbs::Outcome();
}

}  // namespace

bbs::Outcome applyRemovals(bbs::Env& env, const bbs::DriveRoot& root,
                           const std::string& listDosPath, Console& console,
                           bbs::RecordFile& users, Plan& plan,
                           const RemovalRules& rules,
                           const std::function<bbs::Outcome()>& beforeChanges) {
  const SpanningGuard guard =
      guardSpanningErasures(env, root, listDosPath, plan);
  if (beforeChanges) {
    if (bbs::Outcome outcome = beforeChanges(); !outcome.ok()) {
      if (guard.listed) static_cast<void>(env.removeFile(guard.listPath));
      return outcome;
    }
  }
  if (bbs::Outcome outcome =
          storeInBatches(console, users, plan, rules, guard.namesFirst);
      !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome =
          storeRest(console, users, plan, rules, guard.namesFirst);
      !outcome.ok()) {
    return outcome;
  }
  if (guard.listed) {
    // The list goes once what it guards is on disk.
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
    static_cast<void>(env.removeFile(guard.listPath));
  }
  return bbs::Outcome();
}

bbs::Outcome finishCutErasures(bbs::Env& env, const bbs::DriveRoot& root,
                               const std::string& listDosPath,
                               bbs::RecordFile& users) {
  std::string hostPath;
  bool found = false;
  std::vector<ErasureEntry> entries;
  if (bbs::Outcome outcome =
          readErasureList(env, root, listDosPath, users.recordCount(),
                          &hostPath, &found, &entries);
      !outcome.ok() || !found) {
    return outcome;
  }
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

}  // namespace purge
