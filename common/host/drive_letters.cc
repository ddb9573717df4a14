/*
 * Filters host letters through two callbacks in one upward pass, asking for a drive's space only
 * after its volume proves new.
 */
#include "common/host/drive_letters.h"

#include <set>

namespace bbs {

std::vector<DriveSpace> letteredDrives(
    uint32_t existingLetters,
    const std::function<std::optional<DriveSpace>(int driveNumber)>& spaceOf,
    const std::function<std::optional<std::string>(int driveNumber)>&
        volumeOf) {
  std::vector<DriveSpace> drives;
  std::set<std::string> volumesShown;
  for (int drive = kDriveC; drive <= kDriveZ; ++drive) {
    // Drive numbers start at 1 for A:, so C:, number 3, tests bit 2.
    const uint32_t letterBit = uint32_t{1} << (drive - 1);
    if ((existingLetters & letterBit) == 0) break;
    if (volumeOf) {
      const std::optional<std::string> volume = volumeOf(drive);
      // A drive with no known volume is kept, as nothing marks it a repeat.
      if (volume && !volumesShown.insert(*volume).second) continue;
    }
    DriveSpace space = spaceOf(drive).value_or(DriveSpace{0, 0});
    space.letter = static_cast<char>('A' + drive - 1);
    drives.push_back(space);
  }
  return drives;
}

}  // namespace bbs
