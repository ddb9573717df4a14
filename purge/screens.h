// VACATER's two fixed screens: the animated banner that opens every run and
// the usage screen that explains the command line.
#ifndef PURGE_SCREENS_H_
#define PURGE_SCREENS_H_

#include <string_view>

#include "purge/console.h"

namespace purge {

// The banner's title is the screen's own fixed text, byte for byte, "v1.30"
// included: it is not the program's version (version.h, from the build),
// and stays as it is when that changes.
inline constexpr std::string_view kBannerTitle =
    " Telegard Vacater v1.30 Standard";
// Ends with a space, which wipes the character each step left behind.
inline constexpr std::string_view kBannerSecondLine =
    "Inactive user purge and re-index ";

// Clears the screen and slides the title in from the left and the second
// line in from the right; on a plain console, writes the final frame once.
// Returns in colour 7 at the start of row 7.
void showBanner(Console& console);

// Writes the usage screen. The caller then ends the program with status 2.
void showUsage(Console& console);

}  // namespace purge

#endif  // PURGE_SCREENS_H_
