/*
 * Checks which directory entries count as new content of a board file, and how bulletin numbers
 * and file names are formed. The first test builds an entry with replacementNameFor and reads it
 * back; the later ones use literal names, so they also pin the spelling itself.
 */
#include "common/board/board_files.h"

#include <gtest/gtest.h>

#include "common/host/replacement_names.h"

namespace bbs {
namespace {

TEST(BoardFilesTest, NewContentNamesTheRunThatWroteIt) {
  const std::string name = replacementNameFor("NAMES.LST", 4242, "a1B2c3");
  EXPECT_EQ(replacementWriter(name), std::optional<uint64_t>(4242));
}

TEST(BoardFilesTest, OnlyTheProgramsOwnLeftoversAreRecognised) {
  struct Case {
    const char* entry;
    std::optional<uint64_t> writer;
  };
  // An entry is refused either for its target, as with USER.LST or a three-digit bulletin number,
  // or for its form. Among the forms, "017" has a leading zero, the twenty nines exceed 64 bits,
  // and the endings "Ab12C" and "Ab12Cde" are one character shorter and longer than the six of the
  // earlier form.
  const Case cases[] = {
      {".STATUS.DAT.new-17-x", 17},
      {".status.dat.new-17-Zz9", 17},
      {".BULLET5.ANS.new-99-abc", 99},
      {".BULLETL2.MSG.new-99-abc", 99},
      // The earlier form, without a process number.
      {".STATUS.DAT.new-Ab12Cd", 0},
      {".BULLET5.MSG.new-zzzzzz", 0},
      // The purge's erasure list too.
      {".ERASING.LST.new-8-q", 8},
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

TEST(BoardFilesTest, BulletinFilesAreNamedForTheirNumber) {
  EXPECT_EQ(bulletinFileName("5", kAnsiBulletinExtension), "BULLET5.ANS");
  EXPECT_EQ(bulletinFileName("L2", kPlainBulletinExtension), "BULLETL2.MSG");
  EXPECT_TRUE(isReplacedBoardFile("bullet7.msg"));
  EXPECT_FALSE(isReplacedBoardFile("USER.LST"));
}

TEST(BoardFilesTest, ABulletinNumberIsTheArgumentsFirstTwoLettersOrDigits) {
  // "ABC" passes because its third character is dropped, while "7." fails on its second. The last
  // argument is a single accented letter in UTF-8, two bytes that are both refused.
  const struct {
    const char* argument;
    const char* number;
  } cases[] = {
      {"5", "5"}, {"12", "12"}, {"ABC", "AB"},    {"7.", ""},
      {"", ""},   {"-5", ""},   {"\xC3\xA9", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bulletinNumberOf(c.argument), c.number) << c.argument;
  }
}

}  // namespace
}  // namespace bbs
