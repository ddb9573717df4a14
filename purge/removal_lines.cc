#include "purge/removal_lines.h"

#include "common/board/text_field.h"

namespace purge {

void showRemoval(Console& console, const Removal& removal, std::string& line,
                 const char* verdict, size_t verdictColumn) {
  line = "  User #";
  line += bbs::numberToText(removal.record);
  line += " (";
  line.append(textAt(removal.name.data(),
                     TextFieldPlace{0, UserRecord::kName.capacity}));
  line += ") : ";
  line += bbs::numberToText(removal.elapsed);
  line += " Days since last on..";
  console.writeLine(line);
  line.assign(verdictColumn, ' ');
  line += verdict;
  console.writeLine(line);
}

void showKept(Console& console, const std::vector<Removal*>& removals) {
  for (Removal* removal : removals) {
    if (!removal->kept || removal->keptShown) continue;
    removal->keptShown = true;
    console.writeLine("  User #" + bbs::numberToText(removal->record) +
                      " has called since; kept.");
  }
}

}  // namespace purge
