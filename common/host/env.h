// Env: every operating-system service the two programs use, behind one small
// interface: today's date, the current directory and its entries, opening a
// board file for reading and writing in place, replacing a whole file
// atomically, the space on each drive, the environment, and a pause. Standard
// output and error are the Terminal's (common/host/terminal.h). One file per
// host platform implements it; tests substitute fakes (a fixed date, a list
// of drives, a failing disk).
#ifndef BBSDATA_ENV_H_
#define BBSDATA_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.h"

namespace bbs {

struct Date {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
};

// A drive's size and the bytes still free to the board, both in bytes.
struct DriveSpace {
  uint64_t size = 0;
  uint64_t free = 0;
  // The drive's own letter where the host letters its drives (Windows) and
  // one may be left out; 0 where the drives are lettered in turn from C:.
  char letter = 0;
};

// DOS drive numbers of the drives the bulletin surveys: 1 = A:, so C: is 3
// and the last letter, Z:, is 26.
inline constexpr int kDriveC = 3;
inline constexpr int kDriveZ = 26;

enum class EntryKind { kNone, kFile, kDirectory, kOther };

// The exit status of a run that stopped before it opened a board file
// because it could not work as the board's account (Env's
// settleBoardAccount).
inline constexpr int kNotBoardAccount = 77;

// Bytes [begin, end) of a stretch of a file, counted from its start.
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
};

// A file's bytes as every program that has the file open sees them (on a
// host with a page cache, a shared memory map of it): what is stored through
// it is at once what others read, and only the bytes stored change, so
// another program's write to other bytes is never undone. Every access is
// guarded: a file that another program shortened, or a disk that refuses a
// page, ends the access with an outcome, never a crash.
class SharedFileMap {
 public:
  virtual ~SharedFileMap() = default;
  // Copies `ranges` (ascending) of the stretch of the file that starts at
  // `offset` into the same places of `out`, which stands for that stretch;
  // bytes of `out` between the ranges may get the file's bytes too. Fails with
  // 100 when the file no longer holds them all, 101 when the disk cannot give
  // them.
  virtual Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
                       uint8_t* out) = 0;
  // Copies the `length` bytes at `offset` into `out`.
  Outcome read(uint64_t offset, size_t length, uint8_t* out) {
    const ByteRange all{0, length};
    return read(offset, std::span<const ByteRange>(&all, 1), out);
  }
  // Stores `ranges` of `bytes` (a stretch that starts at `offset`) into the
  // file, range by range in the order listed; the bytes between them are
  // not touched. Fails as read() does, with nothing stored from the range
  // that failed on.
  virtual Outcome write(uint64_t offset, const uint8_t* bytes,
                        std::span<const ByteRange> ranges) = 0;
  // Puts everything stored so far on the disk itself, so that a power cut
  // cannot lose it once this returns; until then any of the 4 KB pages
  // stored to may or may not have reached the disk. Fails with 101.
  virtual Outcome sync() = 0;
  // Says the `length` bytes at `offset` are about to be read and changed:
  // the host may make their pages ready for that at once, rather than one
  // by one on first use. Changes no byte; may count the pages as changed.
  virtual void willChange(uint64_t offset, size_t length) {
    static_cast<void>(offset);
    static_cast<void>(length);
  }
  // Says the `length` bytes at `offset` are done with for now: the host may
  // drop them from the program's memory (they stay in its page cache, and
  // whatever was stored stays stored, to be flushed by sync()).
  virtual void release(uint64_t offset, size_t length) {
    static_cast<void>(offset);
    static_cast<void>(length);
  }
};

// An open file, read and written at byte offsets. Outcomes carry the board
// error number only; callers add the location.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to `length` bytes at `offset` into `out`; `*got` receives the
  // number read, less than `length` only at the end of the file.
  virtual Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                         size_t* got) = 0;
  // Writes all `length` bytes at `offset`, extending the file if needed.
  virtual Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                          size_t length) = 0;
  virtual uint64_t size() const = 0;
  // Puts everything written so far on the disk itself (fsync), so that a
  // power cut cannot lose it once this returns. Fails with 101.
  virtual Outcome sync() = 0;
  // The file's bytes shared as they stand (see SharedFileMap), for changing
  // a few of them in place with few calls to the host. A host or file
  // system that cannot map the file gets this default: each range stored is
  // one writeAt() of exactly its bytes, and sync() is this file's.
  virtual Outcome mapShared(std::unique_ptr<SharedFileMap>* map);
};

// New content for a file, made ready to take the old content's place. The
// file the board sees keeps its owner, group, mode, links and path:
//   - a symbolic link is followed, and the file it finally names is the one
//     replaced; the link stays;
//   - when that keeps everything (a regular file with one link, in a
//     directory the program may write, whose owner and group, and every
//     extended attribute, POSIX ACLs included, the new file can be given),
//     the content is written and flushed beside the file now and renamed
//     over it by commit();
//   - otherwise the old file is rewritten in place by commit(); preparing
//     opens it for writing and makes sure the disk has room for the larger
//     of the old and new lengths (reserving it where the file system can;
//     a discarded rewrite gives that back), so a full disk fails here with
//     nothing changed.
// Destroying it without commit() leaves the old file as it was and nothing
// beside it.
class PendingReplacement {
 public:
  virtual ~PendingReplacement() = default;
  // Puts the new content in place of the old, flushed to disk.
  virtual Outcome commit() = 0;
};

// A run's hold on a board, released when destroyed.
class BoardLock {
 public:
  virtual ~BoardLock() = default;
};

enum class LockMode {
  kShared,     // a preview: other previews may hold it too
  kExclusive,  // a run that changes the board
};

class Env {
 public:
  virtual ~Env() = default;

  // The host's local date.
  virtual Date today() = 0;

  // The absolute host path of the current directory, as the shell and the
  // emulator see it: the logical path in $PWD when that names the current
  // directory, else the physical one.
  virtual std::string currentDirectory() = 0;

  // Settles whose identity the run works under, once, at start, before any
  // board file is opened. Started by root on a POSIX host over a board
  // directory (the current directory) another account owns, the run takes
  // that account's user, primary group and supplementary groups for good;
  // over one root owns, it stays root but refuses a board directory another
  // account may write. Any other account, and Windows: nothing changes.
  // False, with a line for the sysop in `*refusal`, when the identity
  // cannot be settled; the run must then change nothing.
  // Both programs then show the line and end with kNotBoardAccount.
  virtual bool settleBoardAccount(std::string* refusal) = 0;

  // What, if anything, is at `hostPath`.
  virtual EntryKind entryKind(const std::string& hostPath) = 0;

  // The names in directory `hostPath`, without "." and "..", in no set order;
  // empty when it cannot be read.
  virtual std::vector<std::string> listDirectory(
      const std::string& hostPath) = 0;

  // Opens an existing file for reading and writing. Fails with 2 when it is
  // missing, 3 when a directory on the way is missing or is a file, 5 when
  // it is read-only or no regular file, and 101 when the host reports a
  // disk fault (a full disk or quota, an input/output error). Only a
  // regular file, once links are followed, is ever opened: a FIFO, device,
  // socket or folder fails with 5 without waiting and without being
  // written, the outcome's explanation saying what it is ("a FIFO, not a
  // file"). A run as root also refuses, so explained, a file in a folder
  // other accounts may write, on the way through its links or at their
  // end.
  virtual Outcome openExisting(const std::string& hostPath,
                               std::unique_ptr<HostFile>* file) = 0;

  // Opens an existing file for reading only, on a read-only board or
  // medium as well; writing to it fails. Fails as openExisting() does, 5
  // only when the file may not even be read or is no regular file.
  virtual Outcome openForReading(const std::string& hostPath,
                                 std::unique_ptr<HostFile>* file) = 0;

  // Makes `contents` ready to replace the file at `hostPath` (see
  // PendingReplacement); a missing file is created. `contents` need not
  // outlive the call. A full disk gives 101 and leaves nothing behind; a
  // target that cannot be written gives 5. A rewrite in place is not
  // atomic: a run killed during its commit() leaves the file part written.
  virtual Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) = 0;

  // Whether the file at `hostPath` could be replaced now, by rename or in
  // place (see PendingReplacement), without changing anything: it is
  // writable, not read-only, and not held open in a way that stops it being
  // replaced; a missing file may be created in its folder. Anything but a
  // regular file once links are followed (a FIFO, a device) cannot be, and
  // a run as root refuses a file in a folder, on the way through its links
  // or at their end, that other accounts may write. On failure `*reason`
  // says why in a few words ("read-only", "in use by another program", "a
  // FIFO, not a file") and the outcome carries 5, or 3 for a missing
  // folder.
  virtual Outcome checkReplaceable(const std::string& hostPath,
                                   std::string* reason) = 0;

  // Removes the file at `hostPath` itself (not a file its link names).
  // A file that is not there counts as removed. The removal reaches the
  // disk with the folder's next flush; a power cut before may undo it.
  virtual Outcome removeFile(const std::string& hostPath) = 0;

  // Removes the new content that an earlier run of either program left
  // beside the file at `hostPath` (the file its links finally name), or
  // beside any other file the programs replace in that folder, when it was
  // killed before putting it in place: only regular files of that name
  // form, owned by the running account, in that folder; no link is
  // followed. Content of a run still going on is never touched; the file
  // itself need not exist.
  virtual void removeLeftoverReplacements(const std::string& hostPath) = 0;

  // Tries once to take the board's run lock on the existing file at
  // `hostPath` (the board's USER.LST, which is only ever changed in place).
  // The lock covers one byte far past the end of any board file, so the
  // board's own reads and writes of the file never wait for it; it is held
  // by the open file itself, not by the process, until `*lock` is
  // destroyed. An exclusive lock needs the file writable. Fails with
  // kBoardBusy while another run holds a lock that conflicts, or as
  // openExisting() does when the file cannot be opened.
  virtual Outcome tryLock(const std::string& hostPath, LockMode mode,
                          std::unique_ptr<BoardLock>* lock) = 0;

  // Holds back interrupt signals (Ctrl-C, a hang-up, a stop request) while
  // `hold` is true, and delivers any that came meanwhile when it turns
  // false, so that files being put in place are never left half done.
  virtual void holdInterrupts(bool hold) = 0;

  // Size and free bytes of DOS drive `driveNumber` (kDriveC = C:, the drive
  // of the current directory, up to kDriveZ), or nothing when there is no
  // such drive.
  virtual std::optional<DriveSpace> driveSpace(int driveNumber) = 0;

  // Size and free bytes of the file system that holds folder `hostPath`,
  // or nothing when it cannot be asked.
  virtual std::optional<DriveSpace> folderSpace(
      const std::string& hostPath) = 0;

  // `hostPath` as an absolute path with every symbolic link resolved, or
  // empty when it does not exist.
  virtual std::string realPath(const std::string& hostPath) = 0;

  // The value of environment variable `name`; nothing when it is not set.
  virtual std::optional<std::string> environmentVariable(
      const std::string& name) = 0;

  // Sleeps for `microseconds`.
  virtual void pause(int64_t microseconds) = 0;

  // The host's own services. Never null; lives as long as the program.
  static Env* Default();
};

}  // namespace bbs

#endif  // BBSDATA_ENV_H_
