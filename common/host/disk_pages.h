// The pages a host's page cache takes a file in. Until the file is flushed
// they go to the disk in any order, so a power cut can keep one page of a
// write and lose the next (and the disk may split a page further, into its
// 512-byte sectors).
#ifndef COMMON_HOST_DISK_PAGES_H_
#define COMMON_HOST_DISK_PAGES_H_

#include <cstdint>

namespace bbs {

inline constexpr uint64_t kDiskPageSize = 4096;

// The offset of the first byte of the page that holds byte `offset`.
constexpr uint64_t pageStart(uint64_t offset) {
  return offset / kDiskPageSize * kDiskPageSize;
}

// Whether bytes [offset, offset + size) lie on more than one page, so that
// a power cut can keep some of them without the others.
constexpr bool crossesPage(uint64_t offset, uint64_t size) {
  return size > 1 && pageStart(offset) != pageStart(offset + size - 1);
}

}  // namespace bbs

#endif  // COMMON_HOST_DISK_PAGES_H_
