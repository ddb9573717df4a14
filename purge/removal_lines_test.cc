#include "purge/removal_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"

namespace purge {
namespace {

// A removal of user `record`, `elapsed` days gone, whose name field holds
// the length byte `length` and then `characters`.
Removal removalOf(uint32_t record, int32_t elapsed, uint8_t length,
                  const std::string& characters) {
  Removal removal;
  removal.record = record;
  removal.elapsed = elapsed;
  removal.name[0] = length;
  std::copy_n(characters.begin(),
              std::min(characters.size(), removal.name.size() - 1),
              removal.name.begin() + 1);
  return removal;
}

// The report as a log file receives it.
std::string shown(const std::vector<Removal>& removals, const char* verdict,
                  size_t verdictColumn) {
  bbs::testing::MemoryEnv env("/board");
  bbs::testing::MemoryTerminal terminal;
  {
    const std::unique_ptr<Console> console = makeConsole(terminal, env);
    std::string line;
    for (const Removal& removal : removals) {
      showRemoval(*console, removal, line, verdict, verdictColumn);
    }
  }
  return terminal.output;
}

TEST(RemovalLinesTest, NumbersAndNamesAtTheirEdges) {
  const std::string longest(36, 'N');
  const struct {
    Removal removal;
    std::string firstLine;
  } kCases[] = {
      {removalOf(1, 0, 5, "ALICE"),
       "  User #1 (ALICE) : 0 Days since last on.."},
      {removalOf(32767, 123456, 3, "BOB"),
       "  User #32767 (BOB) : 123456 Days since last on.."},
      // A last-on date after today.
      {removalOf(42, -17, 3, "EVE"),
       "  User #42 (EVE) : -17 Days since last on.."},
      {removalOf(7, 160, 0, "GHOST"),
       "  User #7 () : 160 Days since last on.."},
      {removalOf(4294967295u, -2147483647 - 1, 36, longest),
       "  User #4294967295 (" + longest +
           ") : -2147483648 Days since last on.."},
      // A length byte past the field is cut to its 36 characters.
      {removalOf(9, 200, 255, longest + "XYZ"),
       "  User #9 (" + longest + ") : 200 Days since last on.."},
  };
  for (const auto& known : kCases) {
    EXPECT_EQ(shown({known.removal}, "...Deleted", 57),
              known.firstLine + "\n" + std::string(57, ' ') + "...Deleted\n");
  }
}

TEST(RemovalLinesTest, ControlAndHighBytesOfANameShowAsTheirGlyphs) {
  // An escape byte, a zero byte and CP437's upper half: none may reach the
  // terminal as it is.
  const std::string name(
      "\x1B[2J\x00\x8E"
      "D",
      7);
  EXPECT_EQ(shown({removalOf(3, 200, 7, name)}, "...Would be deleted", 48),
            "  User #3 (\u2190[2J \u00C4D) : 200 Days since last on..\n" +
                std::string(48, ' ') + "...Would be deleted\n");
}

TEST(RemovalLinesTest, ManyUsersReachTheLogWholeAndInOrder) {
  std::vector<Removal> removals;
  std::string expected;
  for (uint32_t record = 1; record <= 500; ++record) {
    const std::string name = "CALLER " + std::to_string(record);
    removals.push_back(
        removalOf(record, 161, static_cast<uint8_t>(name.size()), name));
    expected += "  User #" + std::to_string(record) + " (" + name +
                ") : 161 Days since last on..\n" + std::string(56, ' ') +
                "...Erased\n";
  }
  EXPECT_EQ(shown(removals, "...Erased", 56), expected);
}

}  // namespace
}  // namespace purge
