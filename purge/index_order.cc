#include "purge/index_order.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/board/text_field.h"

namespace purge {

void sortIntoIndexOrder(std::vector<NameEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameEntry& a, const NameEntry& b) {
                     return bbs::compareText(a.name, b.name) < 0;
                   });
}

void sortIndexEntries(std::vector<IndexEntry>& entries) {
  // The board's byte-by-byte order, as compareText() has it.
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) {
              const std::string_view first = a.name(), second = b.name();
              const int order =
                  std::memcmp(first.data(), second.data(),
                              std::min(first.size(), second.size()));
              if (order != 0) return order < 0;
              if (first.size() != second.size()) {
                return first.size() < second.size();
              }
              return a.userNumber() < b.userNumber();
            });
}

}  // namespace purge
