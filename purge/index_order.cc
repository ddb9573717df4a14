#include "purge/index_order.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/board/text_field.h"

namespace purge {

namespace {

// Whether `a` comes before `b` in the index: the board's byte-by-byte order
// of the names, as compareText() has it (a name that begins another comes
// first), equal names by user number.
bool comesBefore(const IndexEntry& a, const IndexEntry& b) {
  const std::string_view first = a.name(), second = b.name();
  const int order = std::memcmp(first.data(), second.data(),
                                std::min(first.size(), second.size()));
  if (order != 0) return order < 0;
  if (first.size() != second.size()) return first.size() < second.size();
  return a.userNumber() < b.userNumber();
}

// Eight bytes of `name` from `offset`, zero bytes past its end, as one
// number whose order is theirs byte by byte. Where such numbers of two names
// differ, so do the names, the same way: a name that ends first is padded
// with zero bytes, which no byte of a longer name it begins can be below.
uint64_t eightBytes(std::string_view name, size_t offset) {
  uint8_t bytes[8] = {};
  if (offset < name.size()) {
    std::memcpy(bytes, name.data() + offset,
                std::min<size_t>(name.size() - offset, 8));
  }
  uint64_t number = 0;
  for (uint8_t byte : bytes) number = (number << 8) | byte;
  return number;
}

// An entry while the index is sorted: its first 16 bytes, and where it
// lies.
struct SortKey {
  uint64_t first;
  uint64_t second;
  uint32_t position;
};

// Puts `keys` in the order of their first 8 bytes, a byte at a time from
// the last (a radix sort, which takes no branch on the names, as comparing
// names that start alike takes many), each pass keeping the order of the
// one before; a byte that all keys share is passed over.
void sortByFirstBytes(std::vector<SortKey>& keys) {
  std::vector<SortKey> sorted(keys.size());
  std::array<std::array<size_t, 256>, 8> counts{};
  for (const SortKey& key : keys) {
    for (size_t byte = 0; byte < 8; ++byte) {
      ++counts[byte][(key.first >> (8 * byte)) & 0xFF];
    }
  }
  for (size_t byte = 0; byte < 8; ++byte) {
    std::array<size_t, 256>& places = counts[byte];
    if (std::find(places.begin(), places.end(), keys.size()) != places.end()) {
      continue;
    }
    size_t place = 0;
    for (size_t& count : places) {
      const size_t here = count;
      count = place;
      place += here;
    }
    for (const SortKey& key : keys) {
      sorted[places[(key.first >> (8 * byte)) & 0xFF]++] = key;
    }
    keys.swap(sorted);
  }
}

}  // namespace

void sortIntoIndexOrder(std::vector<NameEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameEntry& a, const NameEntry& b) {
                     return bbs::compareText(a.name, b.name) < 0;
                   });
}

void sortIndexEntries(std::vector<IndexEntry>& entries) {
  // Small keys are sorted rather than the 39-byte entries, and most pairs
  // are told apart by their first 16 bytes alone.
  std::vector<SortKey> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].name();
    keys[i] = {eightBytes(name, 0), eightBytes(name, 8),
               static_cast<uint32_t>(i)};
  }
  sortByFirstBytes(keys);
  // Names alike in their first 8 bytes are then put in order among
  // themselves.
  for (size_t begin = 0; begin < keys.size();) {
    size_t end = begin + 1;
    while (end < keys.size() && keys[end].first == keys[begin].first) ++end;
    if (end - begin > 1) {
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(begin),
                keys.begin() + static_cast<std::ptrdiff_t>(end),
                [&entries](const SortKey& a, const SortKey& b) {
                  if (a.second != b.second) return a.second < b.second;
                  return comesBefore(entries[a.position], entries[b.position]);
                });
    }
    begin = end;
  }
  // The entries are moved where the keys say, one cycle of places at a
  // time; a key whose position is its own place marks a place filled.
  for (size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].position == start) continue;
    const IndexEntry held = entries[start];
    size_t to = start;
    for (;;) {
      const size_t from = keys[to].position;
      keys[to].position = static_cast<uint32_t>(to);
      if (from == start) {
        entries[to] = held;
        break;
      }
      entries[to] = entries[from];
      to = from;
    }
  }
}

}  // namespace purge
