// EntrySequence: entry numbers in an order of their own, as DOSBox keeps a
// folder's entries in sorted lists. One may be put at any place and any
// place read, each in about the square root of the length, so that a folder
// of a million entries is named in seconds while it is still searched by
// halves exactly as DOSBox searches its list, place by place.
#ifndef COMMON_DRIVES_ENTRY_SEQUENCE_H_
#define COMMON_DRIVES_ENTRY_SEQUENCE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bbs {

class EntrySequence {
 public:
  size_t size() const { return size_; }
  // The entry at `place`, which must be below size().
  size_t at(size_t place) const;
  // Puts `entry` at `place` (at most size()), the entries from there on
  // moving one place up.
  void insert(size_t place, size_t entry);

 private:
  static constexpr size_t kBlockSize = 512;
  std::vector<std::vector<uint32_t>> blocks_;
  std::vector<size_t> starts_;  // the place of each block's first entry
  size_t size_ = 0;
};

}  // namespace bbs

#endif  // COMMON_DRIVES_ENTRY_SEQUENCE_H_
