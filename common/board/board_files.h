// The board files the two programs replace whole, in one list: NAMES.LST
// and ERASING.LST (VACATER), BULLETn.ANS and BULLETn.MSG (GAUGEBAR), and
// STATUS.DAT, which earlier versions replaced and which now has only its
// count written in place. New content for each is written beside it first,
// unless the file must be rewritten in place, so a run killed in between
// leaves some behind; both programs remove what killed runs of either left
// with the one clean-up of the board's files (dos_board_files.h). The name
// of USER.LST, which both programs open and neither replaces, is here too;
// STATUS.DAT's is beside its layout (status_record.h).
#ifndef COMMON_BOARD_BOARD_FILES_H_
#define COMMON_BOARD_BOARD_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/host/env.h"

namespace bbs {

// In the data directory: the users, whose records the purge changes in
// place, and the name index.
inline constexpr char kUserFileName[] = "USER.LST";
inline constexpr char kNameIndexFileName[] = "NAMES.LST";
// The erasures a purge has begun, until they are done.
inline constexpr char kErasureListFileName[] = "ERASING.LST";
// In the bulletin directory: "BULLET" + the bulletin's number (one or two
// letters or digits) + kAnsiBulletinExtension or kPlainBulletinExtension.
inline constexpr char kBulletinStem[] = "BULLET";
inline constexpr char kAnsiBulletinExtension[] = ".ANS";
inline constexpr char kPlainBulletinExtension[] = ".MSG";

// The bulletin file of number `number` with `extension`: "BULLET5.ANS".
std::string bulletinFileName(std::string_view number,
                             std::string_view extension);

// The bulletin number a command line gives in `argument`: its first two
// characters ("5", "12", "AB" of "ABC"), which become part of a file name,
// so they must be ASCII letters and digits; empty when they are not.
std::string bulletinNumberOf(std::string_view argument);

// Whether `fileName` (in any case) is a bulletin file: "BULLET5.ANS".
bool isBulletinFile(std::string_view name);

// Whether `fileName` (in any case) is one of the files above.
bool isReplacedBoardFile(std::string_view fileName);

// The run that wrote directory entry `entryName`, when it is new content of
// one of the files above (replacement_names.h): its process number, 0 for
// the earlier form that names none; nothing for any other name.
std::optional<uint64_t> replacementWriter(std::string_view entryName);

}  // namespace bbs

#endif  // COMMON_BOARD_BOARD_FILES_H_
