// Which processes hold given files open, as Windows' Restart Manager lists
// the users of a file: it sees a file opened with any sharing, as the
// emulator opens the board's.
#ifndef COMMON_HOST_FILE_HOLDERS_WINDOWS_H_
#define COMMON_HOST_FILE_HOLDERS_WINDOWS_H_

#include <windows.h>

#include <span>
#include <string>

#include "common/host/env.h"

namespace bbs {

// The path of the file open as `file`, from the handle itself
// ("C:\TG\USER.LST", "\\server\share\TG\USER.LST"), or empty when the host
// cannot say.
std::wstring pathOfOpenFile(HANDLE file);

// Fills `*found` (see Env::findFileHolders) for the files at `paths`, one
// Restart Manager session each so that every holder is tied to its file;
// an empty path, or a session that cannot be had, finds nobody. This
// process and those running this very program's image are passed over; a
// holder is named by its image's file name, else as the Restart Manager
// names it.
void findFileHoldersOf(std::span<const std::wstring> paths, FileHolders* found);

}  // namespace bbs

#endif  // COMMON_HOST_FILE_HOLDERS_WINDOWS_H_
