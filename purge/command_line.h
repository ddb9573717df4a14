// VACATER's command line after the days: which kind of run it asks for. A
// preview request anywhere after the days wins over everything else, so
// that a sysop who adds one to a nightly line to look first never loses a
// caller's data; otherwise the second argument keeps its old meaning.
#ifndef PURGE_COMMAND_LINE_H_
#define PURGE_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "purge/plan.h"

namespace purge {

// Whether `argument` asks for a preview. It may start with "-", "--" or "/",
// where each dash may also be one of the look-alikes word processors and
// web pages put in its place (U+2010 to U+2015, U+2212, U+FE58, U+FE63,
// U+FF0D, in UTF-8). After that comes, in any case, "dry-run", "dryrun",
// "dry_run" or "preview" (these also with no dash at all), or a run of the
// letters P, N and K holding at least one P or N: "-P", "-n", "-KP", "/pk".
// Spaces, tabs and line ends around it count for nothing: "-P\r", as a
// script saved with CR LF line ends passes it, is a preview too.
bool isPreviewRequest(std::string_view argument);

// The run that `arguments` (the days first) ask for: a preview when any
// argument after the days is a preview request; else kill mode when the
// second is "-K" or "-k"; else a plain purge, whatever else stands there.
ScanMode requestedMode(const std::vector<std::string>& arguments);

// Whether `arguments` ask for kill mode, a preview request aside: the
// second is "-K" or "-k". A preview of such a line foretells a kill.
bool asksToKill(const std::vector<std::string>& arguments);

}  // namespace purge

#endif  // PURGE_COMMAND_LINE_H_
