#include "common/host/drive_letters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace bbs {
namespace {

constexpr uint32_t letter(char driveLetter) {
  return uint32_t{1} << (driveLetter - 'A');
}

// A faked Windows host: the letters GetLogicalDrives would list, and the
// space of those holding a medium.
struct Host {
  uint32_t existingLetters = 0;
  std::map<int, DriveSpace> media;  // by drive number
  std::vector<int> asked;

  std::vector<DriveSpace> drives() {
    return letteredDrives(existingLetters, [this](int driveNumber) {
      asked.push_back(driveNumber);
      const auto medium = media.find(driveNumber);
      return medium == media.end() ? std::nullopt
                                   : std::optional<DriveSpace>(medium->second);
    });
  }
};

std::string describe(const std::vector<DriveSpace>& drives) {
  std::string text;
  for (const DriveSpace& drive : drives) {
    text += std::to_string(drive.size) + "/" + std::to_string(drive.free) + " ";
  }
  return text;
}

TEST(DriveLettersTest, WalksFromCToTheFirstMissingLetter) {
  struct Case {
    const char* setup;
    uint32_t existingLetters;
    std::map<int, DriveSpace> media;
    std::string drives;  // size/free of C: onward
    std::vector<int> asked;
  };
  const Case cases[] = {
      {"C: alone", letter('C'), {{3, {500, 100}}}, "500/100 ", {3}},
      {"floppies A: and B: are never shown",
       letter('A') | letter('B') | letter('C'),
       {{1, {9, 9}}, {3, {500, 100}}},
       "500/100 ",
       {3}},
      {"an empty DVD drive between two disks",
       letter('C') | letter('D') | letter('E'),
       {{3, {500, 100}}, {5, {800, 200}}},
       "500/100 0/0 800/200 ",
       {3, 4, 5}},
      {"a card reader without a card at the end",
       letter('C') | letter('D'),
       {{3, {500, 100}}},
       "500/100 0/0 ",
       {3, 4}},
      {"drives after a gap in the lettering are not shown",
       letter('C') | letter('D') | letter('G'),
       {{3, {500, 100}}, {4, {70, 7}}, {7, {1, 1}}},
       "500/100 70/7 ",
       {3, 4}},
      {"no C:", letter('A') | letter('D'), {{4, {70, 7}}}, "", {}},
      {"nothing at all", 0, {}, "", {}},
      {"64-bit sizes",
       letter('C'),
       {{3, {6'000'000'000'000, 5'000'000'000}}},
       "6000000000000/5000000000 ",
       {3}},
  };
  for (const Case& c : cases) {
    Host host{c.existingLetters, c.media, {}};
    EXPECT_EQ(describe(host.drives()), c.drives) << c.setup;
    EXPECT_EQ(host.asked, c.asked) << c.setup;
  }
}

TEST(DriveLettersTest, EndsAtZ) {
  // Every letter and the bits beyond Z: set: 24 drives, C: to Z:.
  Host host{0xFFFFFFFFu, {{26, {26, 1}}}, {}};
  const std::vector<DriveSpace> drives = host.drives();
  ASSERT_EQ(drives.size(), 24u);
  EXPECT_EQ(drives.back().size, 26u);
  EXPECT_EQ(host.asked.back(), 26);
}

TEST(DriveLettersTest, ALetterOnAVolumeShownBeforeIsLeftOut) {
  // C:, D: and G: one disk (subst, a folder mapped to a letter), E: its
  // own, F: unable to tell: C:, E: and F: are shown, each once, with their
  // own letters, and the totals count the disk once.
  const std::map<int, std::string> volumes = {
      {3, "1234"}, {4, "1234"}, {5, "99"}, {7, "1234"}};
  const std::vector<DriveSpace> drives = letteredDrives(
      letter('C') | letter('D') | letter('E') | letter('F') | letter('G'),
      [](int drive) -> std::optional<DriveSpace> {
        return DriveSpace{static_cast<uint64_t>(drive) * 100, 10};
      },
      [&volumes](int drive) -> std::optional<std::string> {
        const auto volume = volumes.find(drive);
        if (volume == volumes.end()) return std::nullopt;
        return volume->second;
      });
  std::string shown;
  for (const DriveSpace& drive : drives) {
    shown +=
        std::string(1, drive.letter) + ":" + std::to_string(drive.size) + " ";
  }
  EXPECT_EQ(shown, "C:300 E:500 F:600 ");
}

}  // namespace
}  // namespace bbs
