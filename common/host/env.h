// Env: every operating-system service the two programs use, as small
// primitives behind one interface: today's date, the current directory and
// its entries, the facts about a file, opening, making, renaming and
// removing files, flushing a folder, the board's lock, the space on each
// drive, the environment, and a pause. Standard output and error are the
// Terminal's (common/host/terminal.h). One file per host platform
// implements it; tests substitute fakes (a fixed date, a list of drives, a
// failing disk). Policy built on the primitives, such as how a whole file
// is replaced (host/file_replacement.h), is written once above.
#ifndef COMMON_HOST_ENV_H_
#define COMMON_HOST_ENV_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // Starts putting what was stored so far in the `length` bytes at
  // `offset` on the disk, without waiting for it, where the host can: the
  // disk takes those pages while the program changes others. Only sync()
  // makes sure they are there.
  virtual void startSync(uint64_t offset, size_t length) {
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
  // Starts putting what was written so far on the disk, without waiting for
  // it, where the host can; the disk may take it while the program does
  // other work. Only sync() makes sure it is there.
  virtual void startSync() {}
  // Cuts the file to its first `length` bytes (no longer than it is).
  // Fails with 101.
  virtual Outcome truncate(uint64_t length) = 0;
  // Makes sure the disk holds `length` bytes of this file before any byte
  // changes: the room is reserved where the file system can (the file's
  // bytes and length stay); elsewhere the host only checks that the room
  // is free now, which finds a disk already full. Fails with 101 on a full
  // disk or past the file-size limit.
  virtual Outcome reserveRoom(uint64_t length) = 0;
  // Gives back what reserveRoom() set aside past the file's end and no
  // write used; the bytes and length stay as they are.
  virtual void releaseRoom() = 0;
  // For a run as root: why what this open file says must not be followed,
  // another account owning it or being able to write it ("it can be
  // written by accounts other than root"); empty when nothing stands in
  // the way, and always for a run as anybody else or on a host without
  // such accounts. Decided on the open file itself.
  virtual std::string refusalForRoot() const { return ""; }
  // The file's bytes shared as they stand (see SharedFileMap), for changing
  // a few of them in place with few calls to the host. A host or file
  // system that cannot map the file gets this default: each range stored is
  // one writeAt() of exactly its bytes, and sync() is this file's.
  virtual Outcome mapShared(std::unique_ptr<SharedFileMap>* map);
};

// A run's hold on a board, released when destroyed.
class BoardLock {
 public:
  virtual ~BoardLock() = default;
};

// A run's hold on a folder, released when destroyed (Env::holdFolder).
class FolderHold {
 public:
  virtual ~FolderHold() = default;
};

// What a directory entry is, as much as replacing a file needs to know.
struct FileFacts {
  EntryKind kind = EntryKind::kNone;
  // For an entry that is no regular file or folder, what it is for the
  // sysop: "a FIFO, not a file".
  std::string notAFile;
  uint64_t size = 0;
  // The names the file has (hard links); 0 where the host cannot tell.
  uint64_t links = 1;
  // Whether the running account owns it (hosts without owners: always).
  bool ownedByRunningAccount = true;
  // Whether the running account may write it: not read-only to it.
  bool writable = true;
  // Whether a new file this run makes can be given this one's owner and
  // group: as root, or as its owner in its group (hosts without owners:
  // always).
  bool ownershipCanBeGiven = true;
  int64_t secondsSinceWritten = 0;
};

// A process other than this run that holds one of the files asked about
// open (Env::findFileHolders).
struct FileHolder {
  uint64_t processId = 0;
  // The process's name as the host gives it: its command name on Linux
  // (/proc/PID/comm), its image's file name on Windows ("dosbox.exe").
  std::string processName;
  size_t file = 0;  // which of the files asked about, from 0
};

// What Env::findFileHolders found.
struct FileHolders {
  std::vector<FileHolder> holders;  // in the host's order of processes
  // Accounts other than the run's and root's with a process that could not
  // be looked at and that may write one of the files (by the file's owner,
  // group and mode against the process's identity), and which files they
  // may write (one flag per file asked about; empty when there are none).
  uint64_t accountsNotLookedAt = 0;
  std::vector<bool> writableByAccountsNotLookedAt;
};

enum class FollowLinks { kNo, kYes };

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
  // False, with the reason for the sysop in `*refusal` (the run adds that
  // nothing was changed, nothingChanged() in outcome.h), when the identity
  // cannot be settled; the run must then change nothing.
  // The programs then show the line and end with kNotBoardAccount
  // (exit_status.h, settleBoardAccount() in start_up.h).
  virtual bool settleBoardAccount(std::string* refusal) = 0;

  // What, if anything, is at `hostPath`.
  virtual EntryKind entryKind(const std::string& hostPath) = 0;

  // Keeps the folder at `hostPath` from being renamed or removed by any
  // program until the hold is destroyed, so that the names the run found
  // in it keep naming what they named, where the host can: Windows holds
  // the folder open without sharing its deletion. Null where the host
  // cannot, or where the folder cannot be held; POSIX hosts rely instead on
  // the board account's identity and, as root, on folders of root's alone.
  virtual std::unique_ptr<FolderHold> holdFolder(const std::string& hostPath) {
    static_cast<void>(hostPath);
    return nullptr;
  }

  // Hands `visit` each name in directory `hostPath`, without "." and "..",
  // in the host's listing order, one at a time, keeping none: a folder of a
  // million names costs no more memory than one. False, with no name
  // handed over, when the folder cannot be read.
  virtual bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) = 0;

  // The names forEachEntry() gives, collected; empty when the folder
  // cannot be read. For folders known to be small.
  std::vector<std::string> listDirectory(const std::string& hostPath) {
    std::vector<std::string> names;
    forEachEntry(hostPath,
                 [&names](std::string_view name) { names.emplace_back(name); });
    return names;
  }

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

  // What is at `hostPath`: the entry itself, a link being kOther, or, with
  // FollowLinks::kYes, the file its links finally name. Fails with 2 when
  // there is nothing, 3 when a folder on the way is missing, 5 when it is
  // out of this account's reach.
  virtual Outcome fileFacts(const std::string& hostPath, FollowLinks follow,
                            FileFacts* facts) = 0;

  // The path of the file `hostPath` finally names, every symbolic link on
  // the way followed (a link to a file not there yet names the file it
  // would make); `hostPath` itself where nothing is linked. Empty for a
  // loop of links.
  virtual std::string finalTarget(const std::string& hostPath) = 0;

  // For a run as root: why the file at `hostPath` must not be used, a
  // folder on the way through its links or at their end being open to
  // other accounts ("its folder /srv/tg can be written by accounts other
  // than root"); empty when nothing stands in the way, and always for a run
  // as anybody else or on a host without such accounts.
  virtual std::string refusalForRoot(const std::string& hostPath) = 0;

  // Whether this account may make new files in folder `hostPath`, as far
  // as the host can tell beforehand (where it cannot, true: making one
  // then fails).
  virtual bool folderTakesNewFiles(const std::string& hostPath) = 0;

  // Whether the existing file at `hostPath` could be opened now to be
  // written, and, on a host whose rename over a file needs it, removed,
  // without changing anything. Fails with 5 explained in a few words:
  // "read-only", "in use by another program", "a FIFO, not a file".
  virtual Outcome checkWritable(const std::string& hostPath) = 0;

  // Whether the running account may write the file or folder at
  // `hostPath`, found by looking only, for a preview: nothing is opened,
  // made or changed. On POSIX hosts, its permissions as the account's
  // effective identity has them (faccessat with AT_EACCESS) and whether its
  // file system is mounted read-only (statvfs's ST_RDONLY); on Windows, its
  // read-only attribute. Fails with 5 explained in a few words: "read-only",
  // "on a read-only medium".
  virtual Outcome lookWritable(const std::string& hostPath) = 0;

  // Makes a new, empty file at `hostPath` for writing, failing with
  // kFileExists when anything is there already. With `like`, the path of
  // an existing file, the new one gets what that file has and a rename
  // would lose: its owner, group, mode and extended attributes (POSIX
  // ACLs included) on POSIX hosts, its Hidden, System, Archive and
  // not-indexed bits on Windows; when that cannot be given it fails with 5
  // and leaves nothing. Without, it gets the host's default for a new file.
  // Fails with 3 for a missing folder, 5 where no file may be made, 101
  // on a full disk.
  virtual Outcome createNewFile(const std::string& hostPath,
                                const std::string* like,
                                std::unique_ptr<HostFile>* file) = 0;

  // Puts the file at `from` in the place of `to` in the same folder, in one
  // step: an existing `to` is replaced (on Windows with ReplaceFileW, which
  // keeps its attributes, security and short name) unless `replaceExisting`
  // is false, when Windows keeps a file that appeared meanwhile and fails.
  // A folder where the entry is durable at once needs no syncFolder().
  // Fails with the board error number; `*refused` turns true when the host
  // refuses any rename there (a file mounted on its own, another file
  // system, a folder that allows none), so that rewriting `to` in place is
  // left.
  virtual Outcome renameFile(const std::string& from, const std::string& to,
                             bool replaceExisting, bool* refused) = 0;

  // Makes the entries of folder `hostPath` durable: renames and removals
  // in it survive a power cut once this returns. A failure loses nothing
  // but that guarantee.
  virtual void syncFolder(const std::string& hostPath) = 0;

  // Removes the file at `hostPath` itself (not a file its link names).
  // A file that is not there counts as removed. The removal reaches the
  // disk with the folder's next flush; a power cut before may undo it.
  virtual Outcome removeFile(const std::string& hostPath) = 0;

  // This run's process number, and whether process `processId` may still
  // be running (one the host cannot tell about may).
  virtual uint64_t processId() = 0;
  virtual bool processMayRun(uint64_t processId) = 0;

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

  // Which other processes hold `files` open now, each decided on the open
  // file itself, never by its name: on Linux the processes whose open
  // files (/proc/PID/fd) include one of the same device and inode; on
  // Windows the Restart Manager's list of the file's users. This process
  // and others running this very program (another run of it, waiting for
  // the board's lock) are passed over. A host that cannot tell, or a file
  // this host did not open, finds none.
  virtual void findFileHolders(std::span<const HostFile* const> files,
                               FileHolders* found) {
    static_cast<void>(files);
    *found = FileHolders();
  }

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

  // The programs a run starts and waits for, and the requests to stop it,
  // for a run that keeps the board's emulator going.

  // How a program that runProgram() started has ended.
  struct ProgramEnd {
    // False when it could not be started at all; `failure` then says why,
    // in the host's words ("No such file or directory").
    bool started = false;
    std::string failure;
    // Its exit status; for a POSIX program that a signal ended, 128 plus
    // the signal's number, as a shell reports it.
    int status = 0;
  };

  // Starts `program` with `arguments` (its own name not among them) and
  // waits for it to end. A `program` holding a folder separator is that
  // file; a bare name is looked up as the host's shell would (POSIX: on
  // PATH; Windows: as CreateProcessW looks, ".exe" added). No shell comes
  // between: each argument reaches the program as it is. The program gets
  // this run's standard input, output and error, environment and current
  // directory, and the host's default handling of every signal. Once
  // watchStopRequests() was called, a stop request that reaches this run
  // while the program runs, or that came just before it was started, is
  // passed on to it, and this still waits for its end.
  virtual ProgramEnd runProgram(const std::string& program,
                                const std::vector<std::string>& arguments) = 0;

  // From now on a stop request (POSIX: SIGTERM, SIGINT, SIGHUP; Windows:
  // Ctrl-C, Ctrl-Break, the console closed, the session ending) no longer
  // ends this run: it is noted for stopRequested() and passed on to the
  // program runProgram() waits for. Call once, before the first program.
  virtual void watchStopRequests() = 0;
  // Whether a stop request has come since watchStopRequests().
  virtual bool stopRequested() = 0;

  // The folder that holds this running program's own file, with its
  // trailing separator; empty when the host cannot tell.
  virtual std::string programFolder() = 0;

  // Whether the run works as the host's superuser (POSIX: an effective
  // user of 0). Always false on Windows.
  virtual bool runsAsSuperuser() = 0;

  // A clock that only goes forward, in microseconds from a start of its
  // own: how long something took, whatever the date does meanwhile.
  virtual int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // The host's own services. Never null; lives as long as the program.
  static Env* Default();
};

}  // namespace bbs

#endif  // COMMON_HOST_ENV_H_
