// The board's files by the DOS paths the board stores, such as
// DATA\USER.LST: each path is mapped onto the host (dos_path.h) and the file
// opened there as a RecordFile or locked as the board's run lock, which know
// host paths only, and the leftovers of killed runs cleared. The programs
// open USER.LST and STATUS.DAT, and take the lock and clear leftovers in one
// step, through it; they replace whole files through replacement.h.
#ifndef COMMON_DRIVES_DOS_BOARD_FILES_H_
#define COMMON_DRIVES_DOS_BOARD_FILES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/board/board_lock.h"
#include "common/board/record_file.h"
#include "common/board/status_record.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

// Opens DOS path `dosPath`, looked up under the run's drive `root` when it
// lies on that drive, as RecordFile::open() opens a host path, its stops
// naming the path's file name ("open USER.LST"). Fails with 3 when a
// directory is missing and 2 when the file is, as well as as
// RecordFile::open() fails; `*file` is then left alone.
[[nodiscard]] Outcome openDosRecordFile(
    Env& env, const DriveRoot& root, std::string_view dosPath,
    size_t recordSize, std::unique_ptr<RecordFile>* file,
    RecordFile::Access access = RecordFile::Access::kReadWrite);

// Takes the run lock on the board file at DOS path `path` (the board's
// USER.LST), found under the run's drive `root`, as lockBoardFile() does:
// a file that cannot be found leaves `*lock` empty and succeeds.
Outcome lockBoard(Env& env, const DriveRoot& root, std::string_view path,
                  LockMode mode, std::unique_ptr<BoardLock>* lock);

// Reads record 0 of the status file at DOS path `path` (in the current
// directory unless it names another). A missing file is a stop 2, a file
// shorter than one record a stop 100. The file is opened with `access`.
Outcome readStatus(Env& env, const std::string& path, StatusRecord* record,
                   RecordFile::Access access = RecordFile::Access::kReadWrite);

// Removes the new content that killed runs of either program left beside
// the board's replaced files (board_files.h): STATUS.DAT (found under `root`
// as the board finds it), the files of the data directory and of the
// bulletin directory that `status` holds (the latter without its colour
// markers, as the bulletin is written). Only while the board's lock is
// held, so that no other run is writing any; see
// removeLeftoverReplacements() for what counts as left behind. A folder
// that leads nowhere is passed over.
void removeBoardLeftovers(Env& env, const DriveRoot& root,
                          const StatusRecord& status);

// Takes the board's run lock, on USER.LST in the data directory that
// `status` holds, found under the run's drive `root`, as lockBoard() does,
// and then, with the lock `mode` kExclusive, removes what killed runs left
// (removeBoardLeftovers()); a shared lock, a preview's, removes nothing.
// Both programs start their work on a board with it. A board still locked
// after the wait is lockBoard()'s stop, with nothing removed.
Outcome lockBoardAndClearLeftovers(Env& env, const DriveRoot& root,
                                   const StatusRecord& status, LockMode mode,
                                   std::unique_ptr<BoardLock>* lock);

}  // namespace bbs

#endif  // COMMON_DRIVES_DOS_BOARD_FILES_H_
