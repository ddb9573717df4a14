#include "bulletin/report.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/testing/scratch_board.h"

namespace bulletin {
namespace {

constexpr uint64_t kKilobyte = 1024;

bbs::DriveSpace drive(uint64_t sizeKilobytes, uint64_t freeKilobytes) {
  return {sizeKilobytes * kKilobyte, freeKilobytes * kKilobyte};
}

struct Report {
  std::string ansi;
  std::string plain;
  std::vector<std::string> plainLines;  // without CR LF
};

Report report(const std::vector<bbs::DriveSpace>& drives,
              const std::string& title = "My Board") {
  bbs::testing::FakeEnv env("/");
  env.drives = drives;
  TwinWriter writer;
  writeReport(writer, title, surveyDrives(env, bbs::DriveRoot{}));
  Report result{writer.ansiCopy(), writer.plainCopy(), {}};
  size_t start = 0;
  for (size_t end;
       (end = result.plain.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    result.plainLines.push_back(result.plain.substr(start, end - start));
  }
  result.plainLines.push_back(result.plain.substr(start));
  return result;
}

std::string withoutColours(const std::string& ansi) {
  return std::regex_replace(ansi, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST(UsedBlocksTest, ShareOfUsedSpaceInTwoPercentCells) {
  struct Case {
    bbs::DriveSpace drive;
    int expected;
  };
  const Case cases[] = {
      {drive(100000, 25000), 37},  // 25% free: round(12.5) = 13 dots
      {drive(100000, 100000), 0},
      {drive(100000, 0), 50},
      {drive(100000, 75000), 12},  // round(37.5) = 38 dots
      {drive(80000, 10000), 44},   // round(6.25) = 6 dots
      {drive(0, 0), 0},
      {drive(100, 200), 0},  // more free than size
      {{8'000'000'000'000ull, 2'000'000'000'000ull}, 37},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usedBlocks(c.drive), c.expected)
        << c.drive.size << " bytes, " << c.drive.free << " free";
  }
}

// The whole ANSI copy of a one-drive bulletin, written out by hand from the
// board's layout.
TEST(ReportTest, OneDriveByteForByte) {
  const Report r = report({drive(100000, 25000)});
  std::string expected =
      "@7@!\r\n"
      "\x1b[1;33m" +
      std::string(35, ' ') +
      "My Board\r\n"
      "\r\n"
      "\x1b[1;37m       Disk Drive Usage Graph.\r\n"
      "\x1b[1;36mDRIVE: \xC9" +
      std::string(50, '\xCD') +
      "\xBB SIZE KB  FREE KB\r\n"
      "\x1b[1;36m    C: \xBA";
  for (int cell = 1; cell <= 37; ++cell) {
    expected += cell % 5 == 0 ? "\x1b[1;37m\xFE" : "\x1b[0;31m\xFE";
  }
  expected += "\x1b[1;34m" + std::string(13, '\xFA') +
              "\x1b[1;36m\xBA"
              "\x1b[1;33m  100000    25000\r\n"
              "\x1b[1;36m       \xC8" +
              std::string(50, '\xCD') +
              "\xBC"
              "\x1b[1;34m  100000    25000\r\n"
              "\x1b[1;37m       Each block represents 2% of useage.\r\n"
              "\x1b[5;1;31m**END REPORT**\r\n"
              "\x1b[0m";
  EXPECT_EQ(r.ansi, expected);
  EXPECT_EQ(r.plain, withoutColours(expected));
}

TEST(ReportTest, FrameAndFiguresStandInTheirColumns) {
  const Report r =
      report({drive(100000, 25000), drive(2000000, 2000000), drive(500000, 0)});
  ASSERT_EQ(r.plainLines.size(), 12u);  // the last one is empty
  const std::vector<size_t> framed = {4, 5, 6, 7, 8};
  for (size_t i : framed) {
    const std::string& line = r.plainLines[i];
    ASSERT_EQ(line.size(), 76u) << "line " << i + 1;
    EXPECT_EQ(line[7], i == 4 ? '\xC9' : i == 8 ? '\xC8' : '\xBA');
    EXPECT_EQ(line[58], i == 4 ? '\xBB' : i == 8 ? '\xBC' : '\xBA');
  }
  EXPECT_EQ(r.plainLines[5].substr(0, 8), "    C: \xBA");
  EXPECT_EQ(r.plainLines[6].substr(0, 8), "    D: \xBA");
  EXPECT_EQ(r.plainLines[7].substr(0, 8), "    E: \xBA");
  EXPECT_EQ(r.plainLines[6].substr(8, 50), std::string(50, '\xFA'));
  EXPECT_EQ(r.plainLines[7].substr(8, 50), std::string(50, '\xFE'));
  EXPECT_EQ(r.plainLines[8].substr(59), " 2600000  2025000");
  EXPECT_EQ(r.plainLines[11], "");
  EXPECT_EQ(r.plain, withoutColours(r.ansi));
}

TEST(ReportTest, EmptyZeroSizedAndHugeDrives) {
  // Size 0 and more free than size both give an empty bar.
  const Report r = report({drive(0, 0),
                           drive(100, 400),
                           {6'000'000'000'000ull, 1'500'000'000'000ull}});
  EXPECT_EQ(r.plainLines[5].substr(8, 50), std::string(50, '\xFA'));
  EXPECT_EQ(r.plainLines[6].substr(8, 50), std::string(50, '\xFA'));
  EXPECT_EQ(r.plainLines[7].substr(8, 50),
            std::string(37, '\xFE') + std::string(13, '\xFA'));
  // 64-bit figures: wider than their columns, not cut, and kept apart.
  EXPECT_EQ(r.plainLines[7].substr(59), "5859375000 1464843750");
  EXPECT_EQ(r.plainLines[8].substr(59), "5859375100 1464844150");
}

// The figures after the frame of a drive line and of the totals line. One
// that fits keeps the 76-column layout; a wider one pushes the line out but
// never runs into its neighbour.
TEST(ReportTest, FiguresStayApartAtEveryWidth) {
  struct Case {
    uint64_t sizeKilobytes;
    uint64_t freeKilobytes;
    std::string figures;
  };
  const Case cases[] = {
      {99'999'999, 99'999'999, "99999999 99999999"},
      {99'999'999, 9'999, "99999999     9999"},
      {100'000'000, 50'000'000, "100000000 50000000"},
      {308'521'792, 292'776'740, "308521792 292776740"},
      {199'999'999, 100'000'000, "199999999 100000000"},
  };
  for (const Case& c : cases) {
    const Report r = report({drive(c.sizeKilobytes, c.freeKilobytes)});
    const std::string& driveLine = r.plainLines[5];
    const std::string& totalsLine = r.plainLines[6];
    ASSERT_EQ(driveLine.size(), 59 + c.figures.size()) << c.figures;
    EXPECT_EQ(driveLine.substr(59), c.figures);
    EXPECT_EQ(totalsLine.substr(0, 59),
              "       \xC8" + std::string(50, '\xCD') + "\xBC");
    EXPECT_EQ(totalsLine.substr(59), c.figures);
    // The ANSI copy has the same figures after its colour.
    EXPECT_NE(r.ansi.find("\x1b[1;33m" + c.figures + "\r\n"), std::string::npos)
        << c.figures;
    EXPECT_NE(r.ansi.find("\x1b[1;34m" + c.figures + "\r\n"), std::string::npos)
        << c.figures;
  }
  // Totals of two drives that fit alone but not together.
  const Report r =
      report({drive(60'000'000, 60'000'000), drive(60'000'000, 60'000'000)});
  EXPECT_EQ(r.plainLines[5].size(), 76u);
  EXPECT_EQ(r.plainLines[7].substr(59), "120000000 120000000");
}

TEST(ReportTest, LettersEndAtZ) {
  // 30 disks: C: to Z: are 24 of them; the rest are neither shown nor
  // counted in the totals.
  std::vector<bbs::DriveSpace> drives(30, drive(1000, 500));
  drives[23] = drive(2000, 1000);  // Z:
  drives[24] = drive(777'000, 1);  // would be "["
  const Report r = report(drives);
  ASSERT_EQ(r.plainLines.size(), 9u + 24u);  // the last one is empty
  EXPECT_EQ(r.plainLines[5].substr(0, 8), "    C: \xBA");
  EXPECT_EQ(r.plainLines[28].substr(0, 8), "    Z: \xBA");
  EXPECT_EQ(r.plainLines[28].substr(59), "    2000     1000");
  EXPECT_EQ(r.plainLines[29].substr(0, 8), "       \xC8");
  EXPECT_EQ(r.plainLines[29].substr(59), "   25000    12500");
}

TEST(ReportTest, NoDrivesStillFramesTheReport) {
  const Report r = report({});
  EXPECT_EQ(r.plainLines[5],
            "       \xC8" + std::string(50, '\xCD') + "\xBC       0        0");
}

}  // namespace
}  // namespace bulletin
