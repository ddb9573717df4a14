/*
 * Surveys the board's drives and draws their used space as a bar graph. surveyDrives gathers the
 * space of each drive from C: on and marks which ones count in the totals; writeReport takes that
 * list and sends heading, drive lines and totals to a TwinWriter, each piece with its colour. No
 * state is kept between calls, so the order of the list is the order of the lines.
 */
#include "bulletin/report.h"

#include <cmath>
#include <cstdint>

#include "bulletin/text_shaping.h"
#include "common/host/file_systems.h"

namespace bulletin {

namespace {

// Report characters, code page 437.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';
constexpr char kBlock = '\xFE';
constexpr char kDot = '\xFA';

constexpr char kNoColour[] = "";
constexpr char kBrightYellow[] = "\x1b[1;33m";
constexpr char kBrightWhite[] = "\x1b[1;37m";
constexpr char kBrightCyan[] = "\x1b[1;36m";
constexpr char kBrightBlue[] = "\x1b[1;34m";
// The leading 0 clears the bold that the bright colours switch on; without it a red cell after a
// white one would stay bright.
constexpr char kRed[] = "\x1b[0;31m";
constexpr char kBlinkingRed[] = "\x1b[5;1;31m";
constexpr char kReset[] = "\x1b[0m";

// The size in 8 columns and the free space in 9, in kilobytes. The free
// figure always keeps a space before it, so that a figure too wide for its
// columns (95 GB free or more) never runs into the size.
std::string kilobytes(uint64_t size, uint64_t free) {
  return padNumber(static_cast<int64_t>(size / 1024), 8, ' ') + " " +
         padNumber(static_cast<int64_t>(free / 1024), 8, ' ');
}

void writeDriveLine(TwinWriter& writer, char letter,
                    const bbs::DriveSpace& drive) {
  const int used = usedBlocks(drive);
  writer.writePiece(kBrightCyan,
                    std::string("    ") + letter + ": " + kVertical);
  // Counting from 1 makes each fifth block white, a mark at every 10%: with 12 used blocks, cells
  // 5 and 10 are white.
  for (int cell = 1; cell <= used; ++cell) {
    writer.writePiece(cell % 5 == 0 ? kBrightWhite : kRed,
                      std::string(1, kBlock));
  }
  writer.writePiece(kBrightBlue, repeatChar(kBarCells - used, kDot));
  writer.writePiece(kBrightCyan, std::string(1, kVertical));
  writer.writeLine(kBrightYellow, kilobytes(drive.size, drive.free));
}

}  // namespace

int usedBlocks(const bbs::DriveSpace& drive) {
  // A size of zero would divide by zero, and more free than size would give a negative count; both
  // draw an empty bar.
  if (drive.size == 0 || drive.free > drive.size) return 0;
  const double freeShare =
      static_cast<double>(drive.free) / static_cast<double>(drive.size);
  // The free share is what gets rounded, halves upward: 250 free of 1000 is 12.5 cells, rounded to
  // 13, which leaves 37 of 50 used.
  return kBarCells - static_cast<int>(std::lround(freeShare * 100 / 2));
}

std::vector<SurveyedDrive> surveyDrives(bbs::Env& env,
                                        const bbs::DriveRoot& root) {
  std::vector<SurveyedDrive> drives;
  std::vector<std::string> folders;  // of the drives that are folders
  std::vector<size_t> folderDrives;  // which drive each folder is
  for (int drive = bbs::kDriveC; drive <= bbs::kDriveZ; ++drive) {
    if (root.mapFile.empty()) {
      // Without a map file the host is asked letter by letter, and the first drive without an
      // answer ends the list.
      const std::optional<bbs::DriveSpace> space = env.driveSpace(drive);
      if (!space) break;
      drives.push_back(SurveyedDrive{*space});
      continue;
    }
    // Drive numbers count from A: as 1, so 3 + 64 is 67, 'C'.
    const char letter = static_cast<char>(drive + 64);
    const bbs::MountedDrive* mounted = root.drive(letter);
    if (mounted == nullptr) break;
    bbs::DriveSpace space;
    // A drive that is an image keeps zero size and free space, but still gets its line.
    if (!mounted->image()) {
      space = env.folderSpace(mounted->hostPath).value_or(bbs::DriveSpace{});
      folders.push_back(mounted->hostPath);
      // Taken before the push_back below, so it is the index this drive is about to get.
      folderDrives.push_back(drives.size());
    }
    space.letter = letter;
    drives.push_back(SurveyedDrive{space});
  }
  if (!folders.empty()) {
    // Folders on one file system report the same space, so only the first may count. With C: and
    // E: on one disk and D: an image, folderDrives is {0, 2} and E: leaves the totals.
    const std::vector<bool> first = bbs::firstOnTheirFileSystems(env, folders);
    for (size_t i = 0; i < folders.size() && i < first.size(); ++i) {
      drives[folderDrives[i]].inTotals = first[i];
    }
  }
  return drives;
}

void writeReport(TwinWriter& writer, const std::string& title,
                 const std::vector<SurveyedDrive>& drives) {
  writer.writeLine(kNoColour, "@7@!");
  writer.writeLine(kBrightYellow, centreText(title));
  writer.writeLine(kNoColour, "");
  writer.writeLine(kBrightWhite, "       Disk Drive Usage Graph.");
  writer.writeLine(kBrightCyan, std::string("DRIVE: ") + kTopLeft +
                                    repeatChar(kBarCells, kHorizontal) +
                                    kTopRight + " SIZE KB  FREE KB");

  uint64_t totalSize = 0;
  uint64_t totalFree = 0;
  // Stands in for drives surveyed without a letter; it advances on every line, so it stays in step
  // with the position in the list.
  char letter = 'C';
  for (const SurveyedDrive& drive : drives) {
    const bbs::DriveSpace& space = drive.space;
    if (drive.inTotals) {
      totalSize += space.size;
      totalFree += space.free;
    }
    writeDriveLine(writer, space.letter != 0 ? space.letter : letter, space);
    ++letter;
  }

  writer.writePiece(kBrightCyan, std::string(7, ' ') + kBottomLeft +
                                     repeatChar(kBarCells, kHorizontal) +
                                     kBottomRight);
  writer.writeLine(kBrightBlue, kilobytes(totalSize, totalFree));
  writer.writeLine(kBrightWhite, "       Each block represents 2% of useage.");
  writer.writeLine(kBlinkingRed, "**END REPORT**");
  // Ends the blinking red in the ANSI twin; the empty text adds nothing to the plain one.
  writer.writePiece(kReset, "");
}

}  // namespace bulletin
