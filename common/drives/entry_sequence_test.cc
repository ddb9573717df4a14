#include "common/drives/entry_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace bbs {
namespace {

// Inserts at places spread over the whole sequence, at both ends and in
// runs at one place, as a folder's names fall into a sorted list, and
// compares every place with a plain vector after each round.
TEST(EntrySequenceTest, HoldsWhatAPlainListHoldsThroughManySplits) {
  EntrySequence sequence;
  std::vector<size_t> expected;
  uint32_t seed = 7;
  for (size_t entry = 0; entry < 20000; ++entry) {
    seed = seed * 1103515245u + 12345u;
    const size_t choice = (seed >> 16) % 4;
    const size_t place = choice == 0   ? 0
                         : choice == 1 ? expected.size()
                         : choice == 2 ? expected.size() / 2
                                       : (seed >> 8) % (expected.size() + 1);
    sequence.insert(place, entry);
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(place),
                    entry);
    if (entry % 997 == 0 || entry == 19999) {
      ASSERT_EQ(sequence.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(sequence.at(i), expected[i]) << "place " << i;
      }
    }
  }
}

}  // namespace
}  // namespace bbs
