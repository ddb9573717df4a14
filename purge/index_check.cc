/*
 * Decides whether the stored name index still agrees with a given list of active users.
 * checkNameIndex() opens the file, hands it to compareEntries() for a single pass, and looks at
 * the count only once the entries match, so a stale or unreadable index is reported ahead of a
 * wrong count.
 */
#include "purge/index_check.h"

#include <memory>

#include "common/board/record_file.h"
#include "common/drives/dos_board_files.h"

namespace purge {

namespace {

// How the entries of `index` stand against `active`: kMatches when they
// list exactly the active users, kUnreadable when a read fails.
IndexState compareEntries(bbs::RecordFile& index,
                          const std::vector<IndexEntry>& active) {
  // One more for the SysOp entry. With the totals equal and duplicates refused below, no active
  // user can be missing once the loop has run through.
  if (index.recordCount() != active.size() + 1) return IndexState::kIndexStale;
  // Record number to position in `active`, for the active users only.
  std::vector<int32_t> positionOf;
  if (!active.empty()) {
    // Needs `active` in ascending order, as its last number sets the size: users 1 and 3 give four
    // slots, filled below to -1, 0, -1, 1.
    positionOf.assign(static_cast<size_t>(active.back().userNumber()) + 1, -1);
  }
  for (size_t i = 0; i < active.size(); ++i) {
    positionOf[static_cast<size_t>(active[i].userNumber())] =
        static_cast<int32_t>(i);
  }
  std::vector<bool> listed(active.size(), false);
  IndexEntry entry;
  for (uint64_t k = 0; k < index.recordCount(); ++k) {
    if (!index.read(entry.bytes).ok()) return IndexState::kUnreadable;
    if (k == 0) {
      if (entry.name() != "SysOp" || entry.userNumber() != 0) {
        return IndexState::kIndexStale;
      }
      continue;
    }
    const size_t number = static_cast<size_t>(entry.userNumber());
    const int32_t position =
        entry.userNumber() > 0 && number < positionOf.size()
            ? positionOf[number]
            : -1;
    // The test for a negative position comes first, as it keeps the two lookups after it from
    // indexing with -1.
    if (position < 0 || listed[static_cast<size_t>(position)] ||
        active[static_cast<size_t>(position)].name() != entry.name()) {
      return IndexState::kIndexStale;
    }
    listed[static_cast<size_t>(position)] = true;
  }
  return IndexState::kMatches;
}

}  // namespace

IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<IndexEntry>& active,
                          int16_t activeCount) {
  std::unique_ptr<bbs::RecordFile> index;
  if (const bbs::Outcome outcome = bbs::openDosRecordFile(
          env, root, dataDirectory + kNameIndexFileName, kNameEntrySize, &index,
          bbs::RecordFile::Access::kRead);
      !outcome.ok()) {
    const int error = outcome.errorNumber();
    return error == bbs::kFileNotFound || error == bbs::kPathNotFound
               ? IndexState::kIndexStale
               : IndexState::kUnreadable;
  }
  const IndexState state = compareEntries(*index, active);
  if (state != IndexState::kMatches) return state;
  // Both sides are compared as signed 64-bit numbers, so a negative stored count can never equal
  // the size.
  return activeCount == static_cast<int64_t>(active.size())
             ? IndexState::kMatches
             : IndexState::kCountWrong;
}

}  // namespace purge
