// The report's lines for the users a purge removes: for each one its
// number, name and days since last on, then the verdict ("...Deleted",
// "...Erased", "...Would be deleted"), and a line for one who called since
// the plan and is kept.
#ifndef PURGE_REMOVAL_LINES_H_
#define PURGE_REMOVAL_LINES_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "purge/console.h"
#include "purge/plan.h"

namespace purge {

// Writes the two lines for `removal`, the verdict from column
// `verdictColumn` + 1 (the line shorter than 80 columns); the lines are
// formatted in `line`, reused from user to user.
void showRemoval(Console& console, const Removal& removal, std::string& line,
                 const char* verdict, size_t verdictColumn);

// Writes the line for each removal of `removals` that `kept` gives the place
// of: the user called since the plan and is kept.
void showKept(Console& console, const std::vector<Removal>& removals,
              std::span<const size_t> kept);

}  // namespace purge

#endif  // PURGE_REMOVAL_LINES_H_
