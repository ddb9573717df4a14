// The disk usage report: a bar graph of each drive's used space, with sizes
// and totals in kilobytes, from C: to the first drive that does not exist.
#ifndef BULLETIN_REPORT_H_
#define BULLETIN_REPORT_H_

#include <string>
#include <vector>

#include "bulletin/twin_writer.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"

namespace bulletin {

inline constexpr int kBarCells = 50;

// Filled cells of a drive's bar, 0 to 50, each standing for 2% used. A
// drive of size 0, or one that reports more free bytes than its size, gets
// none.
int usedBlocks(const bbs::DriveSpace& drive);

// A drive the report shows, and whether its figures go into the totals.
struct SurveyedDrive {
  bbs::DriveSpace space;
  bool inTotals = true;
};

// The drives the report shows, C: upward: with the emulator's drive map,
// its drives as the emulator shows them, to the first letter it does not
// mount, each with the space of the file system its folder is on (a disk
// image, which the programs cannot reach, as size 0), and only the first
// drive on each host file system in the totals, so that a disk is added up
// once; without one, the drives `env` reports, each in the totals. At most
// C: to Z:.
std::vector<SurveyedDrive> surveyDrives(bbs::Env& env,
                                        const bbs::DriveRoot& root);

// Writes the whole report, headed by `title` (markers already stripped),
// for `drives`.
void writeReport(TwinWriter& writer, const std::string& title,
                 const std::vector<SurveyedDrive>& drives);

}  // namespace bulletin

#endif  // BULLETIN_REPORT_H_
