// The order of NAMES.LST: ascending by the board's byte-by-byte comparison
// of the names (compareText()), so that the board finds a caller's name by
// halving the index.
#ifndef PURGE_INDEX_ORDER_H_
#define PURGE_INDEX_ORDER_H_

#include <vector>

#include "purge/name_entry.h"

namespace purge {

// Puts `entries` in index order, equal names in the order given.
void sortIntoIndexOrder(std::vector<NameEntry>& entries);

// Puts `entries` in index order, equal names by user number.
void sortIndexEntries(std::vector<IndexEntry>& entries);

}  // namespace purge

#endif  // PURGE_INDEX_ORDER_H_
