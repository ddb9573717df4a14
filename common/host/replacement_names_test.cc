/*
 * Checks that the names made for new content can be read back into file name and process number,
 * and that near misses are turned down.
 */
#include "common/host/replacement_names.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(ReplacementNamesTest, NewContentNamesTheRunThatWroteIt) {
  const std::string name = replacementNameFor("NAMES.LST", 4242, "a1B2c3");
  EXPECT_EQ(name, ".NAMES.LST.new-4242-a1B2c3");
  const std::optional<ReplacementName> parsed = parseReplacementName(name);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->fileName, "NAMES.LST");
  EXPECT_EQ(parsed->processId, 4242u);
}

TEST(ReplacementNamesTest, OnlyTheNameFormIsRecognised) {
  struct Case {
    const char* entry;
    std::optional<std::string> fileName;
    uint64_t processId;
  };
  // The last three rows each spoil one thing: the leading dot, the word new, and a process number
  // that starts with zero. The second row is the earlier form, whose missing process number reads
  // as 0.
  const Case cases[] = {
      {".USER.LST.new-17-x", "USER.LST", 17},
      {".notes.txt.new-Ab12Cd", "notes.txt", 0},
      {"NAMES.LST.new-17-abc", std::nullopt, 0},
      {".NAMES.LST.old-17-abc", std::nullopt, 0},
      {".NAMES.LST.new-017-abc", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<ReplacementName> parsed = parseReplacementName(c.entry);
    ASSERT_EQ(parsed.has_value(), c.fileName.has_value()) << c.entry;
    if (!parsed) continue;
    EXPECT_EQ(parsed->fileName, *c.fileName) << c.entry;
    EXPECT_EQ(parsed->processId, c.processId) << c.entry;
  }
}

}  // namespace
}  // namespace bbs
