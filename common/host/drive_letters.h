// The lettered drives of a Windows host, C: upward: every letter that
// exists is a drive, one without a medium in it (an empty DVD drive or card
// reader) shown as size 0 and free 0, and the drives end at the first letter
// that does not exist, or after Z:. A letter on a volume an earlier letter
// already showed (a subst drive, a folder mapped to a letter) is left out,
// so that no disk is counted twice.
#ifndef COMMON_HOST_DRIVE_LETTERS_H_
#define COMMON_HOST_DRIVE_LETTERS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// The drives C: onward, in letter order. `existingLetters` has bit 0 set for
// A:, bit 1 for B: and so on, as GetLogicalDrives gives them; `spaceOf`
// gives a drive's size and free bytes by drive number (kDriveC = C:), or
// nothing when the drive cannot tell (no medium, not ready), and is asked
// only for letters that exist. `volumeOf`, when given, names the volume a
// drive is on (its serial number), or nothing when it cannot tell. Each
// drive carries its letter.
std::vector<DriveSpace> letteredDrives(
    uint32_t existingLetters,
    const std::function<std::optional<DriveSpace>(int driveNumber)>& spaceOf,
    const std::function<std::optional<std::string>(int driveNumber)>& volumeOf =
        nullptr);

}  // namespace bbs

#endif  // COMMON_HOST_DRIVE_LETTERS_H_
