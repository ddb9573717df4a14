#include "common/host/replacement_names.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(ReplacementNamesTest, NewContentNamesTheRunThatWroteIt) {
  const std::string name = replacementNameFor("NAMES.LST", 4242, "a1B2c3");
  EXPECT_EQ(name, ".NAMES.LST.new-4242-a1B2c3");
  EXPECT_EQ(replacementWriter(name), std::optional<uint64_t>(4242));
}

TEST(ReplacementNamesTest, OnlyTheProgramsOwnLeftoversAreRecognised) {
  struct Case {
    const char* entry;
    std::optional<uint64_t> writer;
  };
  const Case cases[] = {
      {".STATUS.DAT.new-17-x", 17},
      {".status.dat.new-17-Zz9", 17},
      {".BULLET5.ANS.new-99-abc", 99},
      {".BULLETL2.MSG.new-99-abc", 99},
      // The earlier form, without a process number.
      {".STATUS.DAT.new-Ab12Cd", 0},
      {".BULLET5.MSG.new-zzzzzz", 0},
      // Anybody else's files stay.
      {"STATUS.DAT", std::nullopt},
      {".USER.LST.new-17-x", std::nullopt},
      {".BULLET123.ANS.new-17-x", std::nullopt},
      {".BULLET.ANS.new-17-x", std::nullopt},
      {".BULLET5.TXT.new-17-x", std::nullopt},
      {".NAMES.LST.new-17-", std::nullopt},
      {".NAMES.LST.new--abc", std::nullopt},
      {".NAMES.LST.new-017-abc", std::nullopt},
      {".NAMES.LST.new-1x-abc", std::nullopt},
      {".NAMES.LST.new-17-a/b", std::nullopt},
      {".NAMES.LST.new-Ab12C", std::nullopt},
      {".NAMES.LST.new-Ab12Cde", std::nullopt},
      {".NAMES.LST.old-17-abc", std::nullopt},
      {"NAMES.LST.new-17-abc", std::nullopt},
      {".NAMES.LST.new-99999999999999999999-a", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replacementWriter(c.entry), c.writer) << c.entry;
  }
}

}  // namespace
}  // namespace bbs
