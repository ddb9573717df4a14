/*
 * Checks the DOS names given to lists of host names, and which host name a DOS name leads back to.
 * The expected results are written out by hand, except in the last test, which compares two ways
 * of finding a plain name on generated folders. Listing order is part of the input throughout:
 * alias numbers are handed out in that order, and it also decides which of two equal DOS names a
 * search meets. No folder on disk is read, since the lists are built in memory.
 */
#include "common/drives/dosbox_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bbs {
namespace {

// The two kinds of name agree on MARKE and part at the sixth letter, so they count separately
// while six letters are kept; 0 in `order` places Marked Files.
std::vector<std::string> marketFolders(const std::vector<int>& order) {
  std::vector<std::string> names;
  for (int number : order) {
    names.push_back(number == 0 ? "Marked Files"
                                : "Market Area " + std::to_string(number));
  }
  return names;
}

// The DOS name of each host name, `listed` in listing order.
std::vector<std::pair<std::string, std::string>> aliasesOf(
    const std::vector<std::string>& listed,
    HostNameLetters letters = HostNameLetters::kCodePage437) {
  const DosboxFolderNames names(listed, letters);
  const std::vector<std::string> dosNames = names.dosNames();
  // dosNames() leaves out "." and "..", so its entry i belongs to listed[i].
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i < listed.size(); ++i) {
    pairs.emplace_back(listed[i], dosNames[i]);
    // The way back holds only while no two entries share a DOS name, so lists where they do belong
    // in the test of equal names below.
    EXPECT_EQ(names.hostNameOf(dosNames[i]), listed[i])
        << dosNames[i] << " does not lead back to " << listed[i];
  }
  return pairs;
}

TEST(DosboxNamesTest, MarketAreasAreNumberedAsDosboxNumbersThem) {
  // Nine market areas, then Marked Files, then the tenth: MARKE~10 is the
  // tenth area, and Marked Files is MARKED~1 only.
  std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10};
  const DosboxFolderNames inOrder(marketFolders(order),
                                  HostNameLetters::kCodePage437);
  for (int area = 1; area <= 9; ++area) {
    EXPECT_EQ(inOrder.hostNameOf("MARKET~" + std::to_string(area)),
              "Market Area " + std::to_string(area));
  }
  EXPECT_EQ(inOrder.hostNameOf("MARKED~1"), "Marked Files");
  // The run of aliases agreeing on MARKET ends at 9, so the next number is 10. "~10" takes three
  // of the eight places and leaves five letters, MARKE.
  EXPECT_EQ(inOrder.hostNameOf("MARKE~10"), "Market Area 10");
  EXPECT_EQ(inOrder.hostNameOf("MARKE~11"), "");

  // As a host lists them in hash order: DOSBox itself gives Market Area 7
  // MARKE~10 and Market Area 2 MARKET~9.
  const DosboxFolderNames hashed(
      marketFolders({3, 0, 8, 1, 10, 6, 5, 4, 9, 2, 7}),
      HostNameLetters::kCodePage437);
  // Numbers follow the listing, not the area: 3, 8, 1, 10, 6, 5, 4, 9 and 2 take 1 to 9, which
  // leaves 10 for area 7. Marked Files, listed second, uses up none of them.
  EXPECT_EQ(hashed.hostNameOf("MARKE~10"), "Market Area 7");
  EXPECT_EQ(hashed.hostNameOf("MARKET~9"), "Market Area 2");
  EXPECT_EQ(hashed.hostNameOf("MARKET~1"), "Market Area 3");
  EXPECT_EQ(hashed.hostNameOf("MARKED~1"), "Marked Files");
}

TEST(DosboxNamesTest, NamesThatNeedAnAliasAndThoseThatDoNot) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* why;
    std::vector<std::string> listed;
    Pairs expected;
  };
  // Fitting eight letters is not enough: "Mail Data" is MAILDATA without its space, yet the space
  // alone forces MAILDA~1. NOTES has room for "~1" and keeps all five letters, while ARCHIVE is
  // cut to six. A real TELEGA~1 listed after two long names finds its name taken and becomes
  // TELEGA~3.
  const Case cases[] = {
      {"8.3 names stay, in upper case",
       {"data", "User.Lst", "README", "A.B"},
       Pairs{{"data", "DATA"},
             {"User.Lst", "USER.LST"},
             {"README", "README"},
             {"A.B", "A.B"}}},
      {"a space, a long stem, a long extension",
       {"Mail Data", "LongNameFolder", "notes.textfile", "a b.txt"},
       Pairs{{"Mail Data", "MAILDA~1"},
             {"LongNameFolder", "LONGNA~1"},
             {"notes.textfile", "NOTES~1.TEX"},
             {"a b.txt", "AB~1.TXT"}}},
      {"the last extension is kept, leading dots go",
       {"archive.tar.gz.backup", ".profile"},
       Pairs{{"archive.tar.gz.backup", "ARCHIV~1.BAC"},
             {".profile", "PROFIL~1"}}},
      {"a name taken already gets an alias",
       {"Telegard Zeta", "Telegard BBS", "TELEGA~1", "DATA", "data"},
       Pairs{{"Telegard Zeta", "TELEGA~1"},
             {"Telegard BBS", "TELEGA~2"},
             {"TELEGA~1", "TELEGA~3"},
             {"DATA", "DATA"},
             {"data", "DATA~1"}}},
      {"stems that differ past the kept letters share the numbers",
       {"Bulletins Old", "Bulletins New", "Bulletin"},
       Pairs{{"Bulletins Old", "BULLET~1"},
             {"Bulletins New", "BULLET~2"},
             {"Bulletin", "BULLETIN"}}},
      {"letters counted after conversion to code page 437",
       {"D\xc3\xbcTA", "D\xc3\xa4tenb\xc3\xa4nk", "\xe2\x82\xac uro"},
       Pairs{{"D\xc3\xbcTA", "D\x81TA"},
             {"D\xc3\xa4tenb\xc3\xa4nk", "D\x84TENB~1"},
             {"\xe2\x82\xac uro", "_URO~1"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aliasesOf(c.listed), c.expected) << c.why;
  }
}

TEST(DosboxNamesTest, DosboxZeroSevenFourCountsBytes) {
  // Each ä is two bytes here, so the six places before "~1" hold D, the two bytes of ä, and TEN;
  // the four-letter name is five bytes and still fits.
  EXPECT_EQ(aliasesOf({"D\xc3\xbcTA", "D\xc3\xa4tenb\xc3\xa4nk"},
                      HostNameLetters::kHostBytes),
            (std::vector<std::pair<std::string, std::string>>{
                {"D\xc3\xbcTA", "D\xc3\xbcTA"},
                {"D\xc3\xa4tenb\xc3\xa4nk", "D\xc3\xa4TEN~1"}}));
}

// A real TELEGA~1 or TELEGA~2 beside long names DOSBox also calls so:
// which one a name opens, as DOSBox 0.74 opened them in these listing
// orders, the folder's "." and ".." sorted among the names.
TEST(DosboxNamesTest, OfTwoEntriesBearingOneNameTheSearchMeetsOne) {
  struct Case {
    std::vector<std::string> listed;
    const char* dosName;
    const char* opened;
  };
  // In `four` the sorted list is ".", "..", both TELEGA~1, both TELEGA~2, TG. The search for
  // TELEGA~1 starts at place 3 of 0 to 6, the alias of Telegard BBS, which was inserted after the
  // real one. Without the two dots it would end at the real folder instead.
  const std::vector<std::string> two = {"TELEGA~1", "Telegard BBS", "TG"};
  const std::vector<std::string> four = {"TELEGA~1", "Telegard BBS", "TG",
                                         "TELEGA~2", "Telegard Zeta"};
  const std::vector<std::string> more = {
      "TELEGA~1", "Telegard BBS", "B", "TELEGA~2", "A", "C", "Telegard Zeta"};
  const Case cases[] = {
      {two, "TELEGA~1", "TELEGA~1"},
      {{"TELEGA~1", "Telegard BBS"}, "TELEGA~1", "TELEGA~1"},
      {four, "TELEGA~1", "Telegard BBS"},
      {four, "TELEGA~2", "Telegard Zeta"},
      {{"TELEGA~1", "Telegard BBS", "TELEGA~2", "Telegard Zeta"},
       "TELEGA~1",
       "TELEGA~1"},
      {{"TELEGA~1", "Telegard BBS", "TELEGA~2", "Telegard Zeta"},
       "TELEGA~2",
       "TELEGA~2"},
      {more, "TELEGA~1", "Telegard BBS"},
      {more, "TELEGA~2", "TELEGA~2"},
  };
  for (const Case& c : cases) {
    for (const HostNameLetters letters :
         {HostNameLetters::kCodePage437, HostNameLetters::kHostBytes}) {
      EXPECT_EQ(DosboxFolderNames(c.listed, letters).hostNameOf(c.dosName),
                c.opened)
          << c.dosName << " of " << c.listed.size() << " names";
      // Kept for the one name, the same entry.
      DosboxFolderNames wanted(letters, c.dosName);
      // Added in the same order, the entries get the same DOS names and places; only the host
      // names kept differ.
      for (const std::string& name : c.listed) wanted.add(name);
      EXPECT_EQ(wanted.hostNameOf(c.dosName), c.opened);
    }
  }
}

TEST(DosboxNamesTest, ManyLongNamesReachTwoDigitAndThreeDigitNumbers) {
  std::vector<std::string> listed;
  for (int i = 1; i <= 120; ++i)
    listed.push_back("Message Base " + std::to_string(i));
  // "~" sorts after the capitals, so MESSAG~9 comes before MESSA~10 and MESSA~99 before MESS~100.
  // The last alias of the run therefore bears the highest number, and counting goes on correctly
  // as the kept letters shrink from six to four.
  const DosboxFolderNames names(listed, HostNameLetters::kCodePage437);
  EXPECT_EQ(names.hostNameOf("MESSAG~9"), "Message Base 9");
  EXPECT_EQ(names.hostNameOf("MESSA~10"), "Message Base 10");
  EXPECT_EQ(names.hostNameOf("MESSA~99"), "Message Base 99");
  EXPECT_EQ(names.hostNameOf("MESS~100"), "Message Base 100");
  EXPECT_EQ(names.hostNameOf("MESS~120"), "Message Base 120");
}

// The shortcut for plain names finds what DOSBox's naming of the whole
// folder finds, whichever way the letters are read, in folders of names
// that look alike: other cases, a dot or a space after, names DOSBox must
// alias, names with letters DOS lacks, and longer names that start alike.
TEST(DosboxNamesTest, PlainNamesAreFoundAsTheWholeFolderNamesThem) {
  const std::vector<std::string> kinds = {
      "tg", "TG", "Tg.", "TG ", "t g", "TG..", ".tg", "TG~1", "TG.TXT",
      "tgboards", "TGBOARDS1", "TÃ©G", "TGÃ©", "t_g", "data", "DATA", "Data.",
      "DATA.", "DATA1", "da ta", "DATAFILES", "déta",
      // Names with an extension, as the board's files have.
      "bullet5.ans", "BULLET5.ANS", "Bullet5.Ans.", "BULLET5.ANS ",
      "bullet5 .ans", "BULLET5.ANSI", "BULLET~1.ANS", "bullet5.an",
      ".bullet5.ans", "BULLET5..ANS", "bulletin5.ans", "tg.txt"};
  const std::vector<std::string> wanted = {
      "TG", "DATA",        "DATA1",  "TGBOARDS",  "T",
      "ZZ", "BULLET5.ANS", "TG.TXT", "BULLET5.AN"};
  // A fixed seed and wrapping unsigned arithmetic give the same folders on every run, so a failure
  // can be repeated.
  uint32_t seed = 2026;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int folder = 0; folder < 400; ++folder) {
    std::vector<std::string> listed;
    const size_t size = 1 + next() % 12;
    for (size_t k = 0; k < size; ++k) {
      const std::string& name = kinds[next() % kinds.size()];
      // Only exact repeats are dropped, as a folder holds a name once; "tg" and "TG" may stand
      // together, as on a host that tells case apart. A folder can so end up smaller than `size`.
      if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
        listed.push_back(name);
      }
    }
    for (const std::string& dosName : wanted) {
      ASSERT_TRUE(DosboxFolderNames::isPlain(dosName));
      for (const HostNameLetters letters :
           {HostNameLetters::kCodePage437, HostNameLetters::kHostBytes}) {
        std::string trace;
        for (const std::string& name : listed) trace += "[" + name + "] ";
        // The first entry listed that bears it, as the path layer finds it.
        const auto first =
            std::find_if(listed.begin(), listed.end(), [&](const auto& name) {
              return DosboxFolderNames::bearsPlainName(name, dosName);
            });
        // The first bearer suffices because a later one finds the name taken and gets a "~" alias.
        // With no bearer both sides must be empty.
        EXPECT_EQ(first == listed.end() ? std::string() : *first,
                  DosboxFolderNames(listed, letters).hostNameOf(dosName))
            << dosName << " in " << trace;
      }
    }
  }
  // "TG." fails for its empty extension, ".TG" for its empty stem, and "A.B.C" because what
  // follows the first dot holds another.
  for (const char* notPlain : {"TG~1", "T_G", "TGBOARDS1", "BULLET5.ANSI",
                               "TG.", ".TG", "A.B.C", "BULLET~1.ANS", ""}) {
    EXPECT_FALSE(DosboxFolderNames::isPlain(notPlain)) << notPlain;
  }
}

}  // namespace
}  // namespace bbs
