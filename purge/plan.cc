#include "purge/plan.h"

#include <algorithm>

#include "purge/last_on.h"

namespace purge {

namespace {

// Adds user `number`, whose record is `bytes`, to `*plan`: a removal or an
// index entry.
void planUser(const uint8_t* bytes, uint32_t number, const RemovalRules& rules,
              ScanMode mode, Plan* plan) {
  if (int32_t elapsed = 0; rules.qualifies(bytes, &elapsed)) {
    Removal& removal = plan->removals.emplace_back();
    removal.record = number;
    removal.elapsed = elapsed;
    removal.erase = mode == ScanMode::kKill;
    std::copy_n(bytes, removal.name.size(), removal.name.begin());
    if (removal.erase) removal.before = erasureEntryFor(number, bytes);
  } else if (bytes[UserRecord::kDeletedFlagOffset] == 0 &&
             (mode != ScanMode::kPreview || plan->removals.empty())) {
    // A preview that lists somebody checks no index.
    plan->active.push_back(indexEntryFor(bytes, static_cast<int16_t>(number)));
  }
}

}  // namespace

int32_t RemovalRules::elapsed(const uint8_t* record) const {
  return elapsedFrom(todayYear, today, textAt(record, UserRecord::kLastOnDate));
}

bool RemovalRules::qualifies(const uint8_t* record,
                             int32_t* elapsedDays) const {
  // The date is read last, once: a deleted or exempt user needs none.
  if (record[UserRecord::kDeletedFlagOffset] == 1 ||
      UserRecord::exemptAt(record)) {
    return false;
  }
  const int32_t days = elapsed(record);
  if (days < threshold) return false;
  if (elapsedDays != nullptr) *elapsedDays = days;
  return true;
}

bbs::Outcome planPurge(bbs::RecordFile& users, const RemovalRules& rules,
                       ScanMode mode, Plan* plan) {
  const uint64_t count = users.recordCount();
  // Room for every user in both lists, so that neither is ever copied to
  // grow: the host hands out pages of it only as they are first written,
  // so room not used costs no memory.
  plan->active.reserve(static_cast<size_t>(count));
  plan->removals.reserve(static_cast<size_t>(count));
  users.seek(1);
  // Each record is decoded where it lies in the read-ahead buffer.
  for (uint64_t j = 1; j < count;) {
    std::span<const uint8_t> records;
    if (bbs::Outcome outcome = users.readRecordsInPlace(&records);
        !outcome.ok()) {
      return outcome;
    }
    for (size_t at = 0; at < records.size() && j < count;
         at += kUserRecordSize, ++j) {
      planUser(records.data() + at, static_cast<uint32_t>(j), rules, mode,
               plan);
    }
  }
  return bbs::Outcome();
}

}  // namespace purge
