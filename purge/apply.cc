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

#include "common/board/replacement.h"
#include "common/host/file_replacement.h"
#include "purge/erasure_list.h"
#include "purge/removal_lines.h"

namespace purge {

namespace {

// Removal lines go out in batches, each flushed before its records change.
constexpr size_t kBatchSize = 512;

using Change = bbs::RecordFile::Change;

// Notes byte `offset` of `live` becoming `value`, unless it is already.
void storeByte(std::span<uint8_t> live, size_t offset, uint8_t value,
               Change* change) {
  if (live[offset] == value) return;
  live[offset] = value;
  change->add(offset, offset + 1);
}

// Stretches of a user record in ascending order, neighbouring ones as one.
template <size_t kMost>
struct Stretches {
  std::array<bbs::ByteRange, kMost> stretches{};
  size_t count = 0;

  std::span<const bbs::ByteRange> all() const {
    return std::span<const bbs::ByteRange>(stretches.data(), count);
  }
};

// `ranges` (apart from one another) as Stretches.
template <size_t kCount>
constexpr Stretches<kCount> joined(std::array<bbs::ByteRange, kCount> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const bbs::ByteRange& a, const bbs::ByteRange& b) {
              return a.begin < b.begin;
            });
  Stretches<kCount> joined;
  for (const bbs::ByteRange& range : ranges) {
    if (joined.count > 0 &&
        joined.stretches[joined.count - 1].end == range.begin) {
      joined.stretches[joined.count - 1].end = range.end;
    } else {
      joined.stretches[joined.count++] = range;
    }
  }
  return joined;
}

// The stretches that the texts a kill blanks fill.
constexpr auto kKilledTextStretches = [] {
  std::array<bbs::ByteRange, std::size(kKilledTexts)> ranges{};
  for (size_t i = 0; i < ranges.size(); ++i) {
    ranges[i] = bytesOf(kKilledTexts[i]);
  }
  return joined(ranges);
}();

// The bytes of a user record that a removal looks at: the fields a kill
// changes, the last-on date and the exemption byte. Only they are read back
// before a change.
constexpr auto kExamined = [] {
  std::array<bbs::ByteRange, std::size(kKilledFields) + 2> ranges{};
  std::copy(kKilledFields.begin(), kKilledFields.end(), ranges.begin());
  ranges[std::size(kKilledFields)] = bytesOf(UserRecord::kLastOnDate);
  ranges[std::size(kKilledFields) + 1] = {UserRecord::kPurgeExemptionByte,
                                          UserRecord::kPurgeExemptionByte + 1};
  return joined(ranges);
}();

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

// Erases the user in `live`: the name and every personal text blanked,
// the personal bytes 0, the deleted flag set. Only the bytes that change
// are stored.
void eraseInto(std::span<uint8_t> live, Change* change) {
  const uint8_t* const blank = blankedRecord().bytes.data();
  for (const bbs::ByteRange& stretch : kKilledTextStretches.all()) {
    storeStretch(live, blank, stretch.begin, stretch.end, change);
  }
  for (const size_t offset : UserRecord::kPersonalBytes) {
    storeByte(live, offset, 0, change);
  }
  storeByte(live, UserRecord::kDeletedFlagOffset, 1, change);
}

// Changes the records of `removals` through `change`, which is given the
// place of each in `removals`.
bbs::Outcome changeRecords(
    bbs::RecordFile& users, std::span<const Removal> removals,
    const std::function<void(size_t, std::span<uint8_t>, Change*)>& change) {
  std::vector<uint32_t> records;
  records.reserve(removals.size());
  for (const Removal& removal : removals) records.push_back(removal.record);
  size_t next = 0;
  return users.update(
      records,
      [&](uint64_t, std::span<uint8_t> bytes, Change* changed) {
        change(next++, bytes, changed);
      },
      kExamined.all());
}

// The erasure list's host path, for making it.
bbs::Outcome erasureListPath(bbs::Env& env, const bbs::DriveRoot& root,
                             const std::string& listDosPath,
                             std::string* hostPath) {
  return bbs::resolveDosPath(env, root, listDosPath, bbs::PathUse::kCreate,
                             hostPath)
      .at("write " + std::string(kErasureListFileName));
}

// The stop of a kill that cannot have its erasure list, for the sysop.
bbs::Outcome refuseKill(const bbs::Outcome& outcome, const std::string& why) {
  return outcome.withReason("-K needs " + std::string(kErasureListFileName) +
                            " in the data folder, and " + why);
}

// Puts the erasure list of the planned erasures on disk beside USER.LST,
// at host path `*hostPath`; `*listed` says whether there was any to list.
bbs::Outcome writeErasureList(bbs::Env& env, const bbs::DriveRoot& root,
                              const std::string& listDosPath, const Plan& plan,
                              std::string* hostPath, bool* listed) {
  std::vector<ErasureEntry> entries;
  for (const Removal& removal : plan.removals) {
    if (removal.erase) entries.push_back(removal.before);
  }
  *listed = false;
  if (entries.empty()) return bbs::Outcome();
  if (bbs::Outcome outcome = erasureListPath(env, root, listDosPath, hostPath);
      !outcome.ok()) {
    return refuseKill(outcome, "its folder cannot be found");
  }
  // checkErasureListCanBeMade() was the check, just before.
  bbs::Replacement list(env);
  list.add(*hostPath, kErasureListFileName, erasureListContent(entries));
  bbs::Outcome outcome = list.prepare();
  if (outcome.ok()) outcome = list.commit();
  if (!outcome.ok()) {
    return refuseKill(outcome, outcome.errorNumber() == bbs::kWriteFailed
                                   ? "the disk is full"
                                   : "it could not be made");
  }
  *listed = true;
  return bbs::Outcome();
}

// Lists and changes the removals, in batches: each batch's lines are
// flushed, then its records changed; those kept go to `applied->kept`.
bbs::Outcome storeInBatches(Console& console, bbs::RecordFile& users,
                            const Plan& plan, const RemovalRules& rules,
                            Applied* applied) {
  const std::vector<Removal>& removals = plan.removals;
  std::string line;
  for (size_t first = 0; first < removals.size();) {
    const size_t end = std::min(first + kBatchSize, removals.size());
    for (size_t at = first; at < end; ++at) {
      const Removal& removal = removals[at];
      showRemoval(console, removal, line,
                  removal.erase ? "...Erased" : "...Deleted",
                  removal.erase ? 56 : 57);
    }
    console.flush();
    const size_t keptBefore = applied->kept.size();
    const bbs::Outcome outcome = changeRecords(
        users, std::span<const Removal>(removals).subspan(first, end - first),
        [&](size_t place, std::span<uint8_t> live, Change* change) {
          if (!rules.qualifies(live.data())) {
            applied->kept.push_back(first + place);
            return;
          }
          if (removals[first + place].erase) {
            eraseInto(live, change);
          } else {
            storeByte(live, UserRecord::kDeletedFlagOffset, 1, change);
          }
        });
    showKept(console, removals,
             std::span<const size_t>(applied->kept).subspan(keptBefore));
    if (!outcome.ok()) return outcome;
    first = end;
  }
  return bbs::Outcome();
}

// Reads the erasure list at host path `hostPath`, a regular file of at most
// `largest` bytes, into `*bytes`; anything else reads as nothing.
bbs::Outcome readErasureList(bbs::Env& env, const std::string& hostPath,
                             uint64_t largest, std::string* bytes) {
  std::unique_ptr<bbs::HostFile> file;
  if (!env.openForReading(hostPath, &file).ok() || file->size() > largest) {
    return bbs::Outcome();
  }
  bytes->assign(static_cast<size_t>(file->size()), '\0');
  size_t got = 0;
  if (bbs::Outcome outcome = file->readAt(
          0, bytes->size(), reinterpret_cast<uint8_t*>(bytes->data()), &got);
      !outcome.ok()) {
    return outcome.at("read " + std::string(kErasureListFileName));
  }
  bytes->resize(got);
  return bbs::Outcome();
}

}  // namespace

bbs::Outcome checkErasureListCanBeMade(bbs::Env& env,
                                       const bbs::DriveRoot& root,
                                       const std::string& listDosPath) {
  std::string hostPath;
  if (bbs::Outcome outcome = erasureListPath(env, root, listDosPath, &hostPath);
      !outcome.ok()) {
    return refuseKill(outcome, "its folder cannot be found");
  }
  if (env.entryKind(hostPath) != bbs::EntryKind::kNone) {
    return refuseKill(
        bbs::Outcome::Stop(bbs::kAccessDenied,
                           "write " + std::string(kErasureListFileName)),
        "a file of that name that is not VACATER's is there");
  }
  std::string reason;
  if (bbs::Outcome outcome = bbs::checkFileReplaceable(env, hostPath, &reason);
      !outcome.ok()) {
    return refuseKill(outcome.at("write " + std::string(kErasureListFileName)),
                      "it cannot be made (" + reason + ")");
  }
  return bbs::Outcome();
}

bbs::Outcome lookErasureListCanBeMade(bbs::Env& env, const bbs::DriveRoot& root,
                                      const std::string& listDosPath,
                                      uint64_t userCount, bool* unwritable) {
  *unwritable = false;
  std::string hostPath;
  if (bbs::Outcome outcome = erasureListPath(env, root, listDosPath, &hostPath);
      !outcome.ok()) {
    return refuseKill(outcome, "its folder cannot be found");
  }
  if (const bbs::EntryKind kind = env.entryKind(hostPath);
      kind != bbs::EntryKind::kNone) {
    std::string bytes;
    if (kind == bbs::EntryKind::kFile) {
      static_cast<void>(readErasureList(env, hostPath,
                                        largestErasureList(userCount), &bytes));
    }
    // A list of this program's goes before the kill needs the name.
    if (decodeErasureList(bytes, userCount).form == ErasureListForm::kForeign) {
      return refuseKill(
          bbs::Outcome::Stop(bbs::kAccessDenied,
                             "write " + std::string(kErasureListFileName)),
          "a file of that name that is not VACATER's is there");
    }
  }
  std::string reason;
  if (bbs::Outcome outcome =
          bbs::lookFileReplaceable(env, hostPath, &reason, unwritable);
      !outcome.ok()) {
    return refuseKill(outcome.at("write " + std::string(kErasureListFileName)),
                      "it cannot be made (" + reason + ")");
  }
  return bbs::Outcome();
}

bbs::Outcome applyRemovals(bbs::Env& env, const bbs::DriveRoot& root,
                           const std::string& listDosPath, Console& console,
                           bbs::RecordFile& users, const Plan& plan,
                           const RemovalRules& rules, Applied* applied) {
  std::string listPath;
  bool listed = false;
  if (bbs::Outcome outcome =
          writeErasureList(env, root, listDosPath, plan, &listPath, &listed);
      !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome =
          storeInBatches(console, users, plan, rules, applied);
      !outcome.ok()) {
    return outcome;
  }
  if (listed) {
    // The list goes once what it guards is on disk.
    if (bbs::Outcome outcome = users.sync(); !outcome.ok()) return outcome;
    static_cast<void>(env.removeFile(listPath));
  }
  return bbs::Outcome();
}

bbs::Outcome finishCutErasures(bbs::Env& env, const bbs::DriveRoot& root,
                               const std::string& listDosPath, Console& console,
                               bbs::RecordFile& users) {
  std::string hostPath;
  if (!bbs::resolveDosPath(env, root, listDosPath, bbs::PathUse::kOpen,
                           &hostPath)
           .ok() ||
      env.entryKind(hostPath) == bbs::EntryKind::kNone) {
    return bbs::Outcome();
  }
  std::string bytes;
  // Only a regular file is read: a FIFO or device of that name is
  // nobody's list.
  if (env.entryKind(hostPath) == bbs::EntryKind::kFile) {
    if (bbs::Outcome outcome = readErasureList(
            env, hostPath, largestErasureList(users.recordCount()), &bytes);
        !outcome.ok()) {
      return outcome;
    }
  }
  const ErasureList list = decodeErasureList(bytes, users.recordCount());
  if (list.form == ErasureListForm::kForeign) {
    console.writeLine(" " + std::string(kErasureListFileName) +
                      " in the data folder is not VACATER's erasure list, so "
                      "it is left as it is.");
    return bbs::Outcome();
  }
  if (list.form == ErasureListForm::kDamaged) {
    console.writeLine(" " + std::string(kErasureListFileName) +
                      " was damaged, so no erasure it names was finished; it "
                      "is removed.");
  }
  std::vector<uint32_t> records;
  records.reserve(list.entries.size());
  for (const ErasureEntry& entry : list.entries) {
    records.push_back(entry.record);
  }
  size_t next = 0;
  if (bbs::Outcome outcome = users.update(
          records,
          [&](uint64_t, std::span<uint8_t> live, Change* change) {
            if (erasureCutShort(list.entries[next++], live.data())) {
              eraseInto(live, change);
            }
          },
          kExamined.all());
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
