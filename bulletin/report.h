// The disk usage report: a bar graph of each drive's used space, with sizes
// and totals in kilobytes, from C: to the first drive that does not exist.
#ifndef BULLETIN_REPORT_H_
#define BULLETIN_REPORT_H_

#include <string>

#include "bulletin/twin_writer.h"
#include "common/env.h"

namespace bulletin {

inline constexpr int kBarCells = 50;

// Filled cells of a drive's bar, 0 to 50, each standing for 2% used. A
// drive of size 0, or one that reports more free bytes than its size, gets
// none.
int usedBlocks(const bbs::DriveSpace& drive);

// Writes the whole report, headed by `title` (markers already stripped),
// for the drives `env` reports.
void writeReport(TwinWriter& writer, const std::string& title, bbs::Env& env);

}  // namespace bulletin

#endif  // BULLETIN_REPORT_H_
