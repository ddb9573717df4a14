// The purge's plan: one pass over USER.LST, nothing written, that works out
// who goes and who stays in the name index, as keys made from the records where
// they lie. The steps after it (apply.h, index_rebuild.h) work from the plan
// alone; nothing reads USER.LST whole a second time.
#ifndef PURGE_PLAN_H_
#define PURGE_PLAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/board/record_file.h"
#include "common/host/env.h"
#include "common/outcome.h"
#include "purge/erasure_list.h"
#include "purge/name_entry.h"
#include "purge/user_record.h"

namespace purge {

enum class ScanMode {
  kDelete,   // mark each inactive user deleted
  kKill,     // and blank their personal fields
  kPreview,  // only show who would be deleted: every file is opened for
             // reading and nothing is written, created or removed
};

// One user the purge removes, as the plan found the record.
struct Removal {
  uint32_t record = 0;
  int32_t elapsed = 0;
  bool erase = false;  // the personal fields are blanked too
  std::array<uint8_t, UserRecord::kName.capacity + 1> name{};
  ErasureEntry before;  // for an erasure: its entry in the erasure list
};

// What the plan found: who goes, and who stays in the index.
struct Plan {
  std::vector<Removal> removals;   // by record number
  std::vector<IndexEntry> active;  // by record number
};

// The rules a user must meet to be removed, read from a record as it is.
struct RemovalRules {
  int32_t todayYear;  // twoDigitYear() of today's year
  bbs::Date today;
  int16_t threshold;

  // Days since the user at `record` was last on.
  int32_t elapsed(const uint8_t* record) const;
  // Gone `threshold` days or more, not deleted, not exempt; the days go to
  // `*elapsedDays` when it is given and the user qualifies.
  bool qualifies(const uint8_t* record, int32_t* elapsedDays = nullptr) const;
};

// Plans the purge in `mode` over the users of `users`, read from record 1
// on: `*plan` (empty before) receives each user `rules` remove, and every
// other active user's index entry (for a preview, only until somebody is
// found to remove). A user who does not qualify is only read, whatever its
// bytes hold. A failed read is its stop.
bbs::Outcome planPurge(bbs::RecordFile& users, const RemovalRules& rules,
                       ScanMode mode, Plan* plan);

}  // namespace purge

#endif  // PURGE_PLAN_H_
