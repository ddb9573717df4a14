// Env: every operating-system service the two programs use, behind one small
// interface: today's date, the current directory and its entries, opening a
// board file for reading and writing in place, replacing a whole file
// atomically, the space on each drive, and standard output. One file per host
// platform implements it; tests substitute fakes (a fixed date, a list of
// drives, a failing disk).
#ifndef BBSDATA_ENV_H_
#define BBSDATA_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
};

enum class EntryKind { kNone, kFile, kDirectory, kOther };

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
};

// New content for a file, written in full and flushed to disk beside it but
// not yet in its place. Destroying it without commit() discards it and
// leaves the old file untouched.
class PendingReplacement {
 public:
  virtual ~PendingReplacement() = default;
  // Puts the new content in place of the old file in one step.
  virtual Outcome commit() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The host's local date.
  virtual Date today() = 0;

  // The absolute host path of the current directory.
  virtual std::string currentDirectory() = 0;

  // What, if anything, is at `hostPath`.
  virtual EntryKind entryKind(const std::string& hostPath) = 0;

  // The names in directory `hostPath`, without "." and "..", in no set order;
  // empty when it cannot be read.
  virtual std::vector<std::string> listDirectory(
      const std::string& hostPath) = 0;

  // Opens an existing file for reading and writing. Fails with 2 when it is
  // missing, 5 when it is read-only or a directory.
  virtual Outcome openExisting(const std::string& hostPath,
                               std::unique_ptr<HostFile>* file) = 0;

  // Writes `contents` into a new file beside `hostPath` and flushes it; a
  // full disk gives 101 and leaves nothing behind. A read-only target gives 5.
  virtual Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) = 0;

  // Size and free bytes of DOS drive `driveNumber` (3 = C:, the drive of the
  // current directory), or nothing when there is no such drive.
  virtual std::optional<DriveSpace> driveSpace(int driveNumber) = 0;

  // Whether standard output is a terminal rather than a file or pipe.
  virtual bool outputIsTerminal() = 0;
  // Appends bytes to standard output (buffered until flushOutput()).
  virtual void writeOutput(std::string_view bytes) = 0;
  virtual void flushOutput() = 0;
  // Sleeps for `microseconds`.
  virtual void pause(int64_t microseconds) = 0;
  // Bytes written to the terminal should the program be interrupted, so
  // that an interrupted run leaves the terminal's colours as it found them.
  virtual void setInterruptText(std::string_view bytes) = 0;

  // The host's own services. Never null; lives as long as the program.
  static Env* Default();
};

}  // namespace bbs

#endif  // BBSDATA_ENV_H_
