/*
 * Keeps a sequence of entries in consecutive blocks, with the place of each block's first entry in
 * starts_, so that a lookup is a binary search and an insertion shifts entries within one block
 * only, then adds one to each later start.
 */
#include "common/drives/entry_sequence.h"

#include <algorithm>
#include <cstddef>

namespace bbs {

size_t EntrySequence::at(size_t place) const {
  // Needs place below the size. With starts 0 and 100, place 100 gives block 1, offset 0.
  const size_t block = static_cast<size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), place) -
      starts_.begin() - 1);
  return blocks_[block][place - starts_[block]];
}

void EntrySequence::insert(size_t place, size_t entry) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    starts_.push_back(0);
  }
  // The block that holds the place, or the last one for the end.
  size_t block = static_cast<size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), place) -
      starts_.begin() - 1);
  std::vector<uint32_t>& entries = blocks_[block];
  entries.insert(
      entries.begin() + static_cast<std::ptrdiff_t>(place - starts_[block]),
      static_cast<uint32_t>(entry));
  for (size_t later = block + 1; later < starts_.size(); ++later) {
    ++starts_[later];
  }
  ++size_;
  if (entries.size() > 2 * kBlockSize) {
    // The lower block keeps kBlockSize entries and the rest move up.
    std::vector<uint32_t> upper(entries.begin() + kBlockSize, entries.end());
    entries.resize(kBlockSize);
    const auto after = static_cast<std::ptrdiff_t>(block + 1);
    starts_.insert(starts_.begin() + after, starts_[block] + kBlockSize);
    // May move the blocks, so the reference entries must not be used after it.
    blocks_.insert(blocks_.begin() + after, std::move(upper));
  }
}

}  // namespace bbs
