#include "purge/index_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace purge {
namespace {

std::vector<NameEntry> sorted(std::vector<NameEntry> entries) {
  sortIntoIndexOrder(entries);
  return entries;
}

TEST(NameIndexOrderTest, EveryNameOnceInBoardOrderWithTiesInRecordOrder) {
  EXPECT_EQ(sorted({{"CAROL", 1}, {"ALICE", 2}, {"BOB", 4}}),
            (std::vector<NameEntry>{{"ALICE", 2}, {"BOB", 4}, {"CAROL", 1}}));
  EXPECT_EQ(sorted({{"ALICE", 1}, {"ALICE", 2}, {"ALICE", 3}}),
            (std::vector<NameEntry>{{"ALICE", 1}, {"ALICE", 2}, {"ALICE", 3}}));
  // Digits, lower case and high CP437 characters are indexed too, in byte
  // order; a proper prefix comes first.
  EXPECT_EQ(sorted({{"bob", 1},
                    {"\x8E"
                     "DAM",
                     2},
                    {"2LEGIT", 3},
                    {"AL", 4},
                    {"ALAN", 5},
                    {"ZZZZZZZZZZZZZZZZZZZZZZZZZ", 6}}),
            (std::vector<NameEntry>{{"2LEGIT", 3},
                                    {"AL", 4},
                                    {"ALAN", 5},
                                    {"ZZZZZZZZZZZZZZZZZZZZZZZZZ", 6},
                                    {"bob", 1},
                                    {"\x8E"
                                     "DAM",
                                     2}}));
  EXPECT_EQ(sorted({}), std::vector<NameEntry>{});
}

// An index entry as NAMES.LST holds it, built byte by byte: the length
// byte `length`, then `characters`, then `padding` to the user number.
IndexEntry rawIndexEntry(uint8_t length, const std::string& characters,
                         int16_t userNumber, uint8_t padding = 0) {
  IndexEntry entry;
  entry.bytes.fill(padding);
  entry.bytes[0] = length;
  std::copy_n(characters.begin(), std::min<size_t>(characters.size(), 36),
              entry.bytes.begin() + 1);
  entry.bytes[37] = static_cast<uint8_t>(userNumber & 0xFF);
  entry.bytes[38] = static_cast<uint8_t>((userNumber >> 8) & 0xFF);
  return entry;
}

// The index order worked out the plain way: the name's bytes (the first
// 36 at most) compared as unsigned numbers one by one, a name that begins
// another first, then the user number.
std::vector<IndexEntry> referenceOrder(std::vector<IndexEntry> entries) {
  const auto key = [](const IndexEntry& entry) {
    const size_t length = std::min<size_t>(entry.bytes[0], 36);
    return std::vector<uint8_t>(
        entry.bytes.begin() + 1,
        entry.bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length));
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const IndexEntry& a, const IndexEntry& b) {
                     const std::vector<uint8_t> first = key(a), second = key(b);
                     if (first != second) return first < second;
                     const int16_t numberA =
                         static_cast<int16_t>(a.bytes[37] | (a.bytes[38] << 8));
                     const int16_t numberB =
                         static_cast<int16_t>(b.bytes[37] | (b.bytes[38] << 8));
                     return numberA < numberB;
                   });
  return entries;
}

std::vector<IndexEntry> sortedEntries(std::vector<IndexEntry> entries) {
  sortIndexEntries(entries);
  return entries;
}

TEST(IndexEntryOrderTest, AwkwardNamesInTheBoardsByteOrder) {
  using std::string_literals::operator""s;
  const std::string longest(36, 'M');
  const std::vector<IndexEntry> entries = {
      rawIndexEntry(5, "ALICE", 4),
      rawIndexEntry(5, "ALICE", 2),  // equal names by user number
      rawIndexEntry(5, "ALICE", -3),
      rawIndexEntry(2, "AL", 9),  // a name that begins another comes first
      rawIndexEntry(0, "", 11),
      rawIndexEntry(1, "\x00"s, 12),  // zero bytes are characters
      rawIndexEntry(3, "AL\x00"s, 13),
      rawIndexEntry(4, "AL\x00\x00"s, 14),
      rawIndexEntry(3, "AL\x01"s, 15),
      rawIndexEntry(2, "\xFF\xFF", 16),  // bytes >= 0x80 after every letter
      rawIndexEntry(1, "\xFF", 17),
      rawIndexEntry(1, "\x80", 18),
      rawIndexEntry(1, "\x7F", 19),
      // Alike in the first eight bytes and more.
      rawIndexEntry(10, "JOHN SMITH", 20),
      rawIndexEntry(12, "JOHN SMITH 2", 21),
      rawIndexEntry(13, "JOHN SMITH 10", 22),
      rawIndexEntry(9, "JOHN SMIT", 23),
      rawIndexEntry(8, "JOHN SMI", 24),
      rawIndexEntry(36, longest, 25),
      rawIndexEntry(35, longest, 26),
      rawIndexEntry(36, longest.substr(0, 35) + "L", 27),
      // A length past the field is cut to 36: the same name as entry 25.
      rawIndexEntry(200, longest, 1),
      // Bytes after the name are no part of it.
      rawIndexEntry(3, "BOB", 30, 0x41),
      rawIndexEntry(4, "BOBA", 31),
      rawIndexEntry(3, "BOB", 29, 0xFF),
  };
  EXPECT_EQ(sortedEntries(entries).size(), entries.size());
  const std::vector<IndexEntry> expected = referenceOrder(entries);
  const std::vector<IndexEntry> sorted = sortedEntries(entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(sorted[i].bytes, expected[i].bytes) << "at " << i;
  }
  // A few places spelled out, so that the reference is checked too.
  EXPECT_EQ(sorted[0].userNumber(), 11);      // the empty name
  EXPECT_EQ(sorted[1].userNumber(), 12);      // "\0"
  EXPECT_EQ(sorted[2].userNumber(), 9);       // "AL"
  EXPECT_EQ(sorted[3].userNumber(), 13);      // "AL\0"
  EXPECT_EQ(sorted[4].userNumber(), 14);      // "AL\0\0"
  EXPECT_EQ(sorted[5].userNumber(), 15);      // "AL\1"
  EXPECT_EQ(sorted[6].userNumber(), -3);      // "ALICE" by number
  EXPECT_EQ(sorted.back().userNumber(), 16);  // "\xFF\xFF"
}

TEST(IndexEntryOrderTest, RandomNamesInTheReferenceOrder) {
  std::mt19937 random(21);
  // Few characters, so that many names share their first bytes or more.
  const std::string alphabet("AB \x00\x7F\x80\xFF", 7);
  for (int round = 0; round < 4; ++round) {
    std::vector<IndexEntry> entries;
    for (int16_t number = 1; number <= 3000; ++number) {
      const auto length = static_cast<uint8_t>(random() % 40);
      std::string characters;
      for (size_t i = 0; i < 36; ++i) {
        characters += alphabet[random() % alphabet.size()];
      }
      // Half the names begin alike for their first 8 to 36 bytes.
      if (random() % 2 == 0) {
        const size_t alike = 8 + random() % 29;
        characters.replace(0, alike, std::string(alike, 'A'));
      }
      // Each user number once, as on a board, padding bytes at random.
      entries.push_back(rawIndexEntry(length, characters.substr(0, 36),
                                      static_cast<int16_t>(number - 1500),
                                      static_cast<uint8_t>(random())));
    }
    std::vector<IndexEntry> sorted = sortedEntries(entries);
    const std::vector<IndexEntry> expected = referenceOrder(entries);
    ASSERT_EQ(sorted.size(), expected.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_EQ(sorted[i].bytes, expected[i].bytes)
          << "round " << round << " at " << i;
    }
  }
}

}  // namespace
}  // namespace purge
