/*
 * Lists the drives from C: upward with the space reported for each.
 */
#include "common/drive_letters.h"

namespace bbs {

std::vector<DriveSpace> letteredDrives(
    uint32_t existingLetters,
    const std::function<std::optional<DriveSpace>(int driveNumber)>& spaceOf) {
  std::vector<DriveSpace> drives;
  for (int drive = kDriveC; drive <= kDriveZ; ++drive) {
    const uint32_t letterBit = uint32_t{1} << (drive - 1);
    // The first missing letter ends the list: of C, D and F, F is left out.
    if ((existingLetters & letterBit) == 0) break;
    drives.push_back(spaceOf(drive).value_or(DriveSpace{0, 0}));
  }
  return drives;
}

}  // namespace bbs
