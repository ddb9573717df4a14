// Names of the new content written beside a board file before it takes the
// old file's place. A run killed in between (kill -9, a power cut) leaves
// such a file behind, so the name says which file it is for and which run
// made it: the next run can then remove what a dead run left and never
// touch the content of a run still going on. Which files are replaced is
// the board's to say (board/board_files.h).
//
// The form is ".NAME.new-PID-UNIQUE": a hidden name, the replaced file's own
// name, the process number of the run that writes it, and a few characters
// that make it unique. Earlier versions wrote ".NAME.new-XXXXXX" (six
// characters, no process number).
#ifndef COMMON_HOST_REPLACEMENT_NAMES_H_
#define COMMON_HOST_REPLACEMENT_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// The name for new content of `fileName` written by process `processId`,
// `unique` making it one of a kind within that process.
std::string replacementNameFor(std::string_view fileName, uint64_t processId,
                               std::string_view unique);

// What a name replacementNameFor() gives says: the replaced file's name
// and the process number of the run that wrote it, 0 for the earlier form
// that names none.
struct ReplacementName {
  std::string fileName;
  uint64_t processId = 0;
};

// What directory entry `entryName` says when it is of that form; nothing
// for any other name.
std::optional<ReplacementName> parseReplacementName(std::string_view entryName);

// How long, in seconds, new content in the earlier form is kept before it
// counts as left behind: no run takes nearly that long.
inline constexpr int64_t kUnnamedLeftoverAge = 15 * 60;

}  // namespace bbs

#endif  // COMMON_HOST_REPLACEMENT_NAMES_H_
