// Record files: the board's binary files of fixed-size records with no
// header, record k at bytes k * size to (k + 1) * size - 1.
//
// A file opened as existing is read and written in place, record by record,
// through a read-ahead buffer, so a pass over a large USER.LST costs about
// one read of it. A file that is created is built up in memory and only put
// in place, whole and atomically, when it is closed: a full disk or a stop
// half way leaves the previous file as it was.
//
// Every operation returns an Outcome whose stop names the operation and the
// file, such as "read USER.LST".
#ifndef BBSDATA_RECORD_FILE_H_
#define BBSDATA_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/dos_path.h"
#include "common/env.h"
#include "common/outcome.h"

namespace bbs {

class RecordFile {
 public:
  explicit RecordFile(Env& env) : env_(env) {}
  // Puts any written records still held back on disk; a created file that
  // was not closed is discarded.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Attaches the DOS path `path`, looked up under the run's drive `root`
  // when it lies on that drive; nothing is opened.
  void bind(std::string path, DriveRoot root = {});

  // Opens the bound file for reading and writing at record 0. Fails with 3
  // when a directory is missing, 2 when the file is, and 5 when it cannot be
  // opened for both reading and writing.
  Outcome openExisting(size_t recordSize);

  // Starts a new, empty content for the bound file at record 0. The
  // directory must exist (else 3); the file on disk stays as it is until
  // close().
  Outcome create(size_t recordSize);

  // Whole records in the file; a partial record at the end does not count.
  uint64_t recordCount() const;

  // Positions at record `index`.
  void seek(uint64_t index) { position_ = index; }

  // Reads the record at the current position into `record` (recordSize
  // bytes) and advances. Fails with 100 where no whole record remains.
  Outcome read(std::span<uint8_t> record);

  // Writes `record` (recordSize bytes) at the current position and
  // advances; writing at the end extends the file. Fails with 101.
  Outcome write(std::span<const uint8_t> record);

  // Closes the file. Records written to a file opened as existing are on
  // the disk itself (flushed) when it returns; a created file is put in
  // place now, atomically, and a failure leaves the old file untouched.
  Outcome close();

  // Closes created files together: every new content is written out and
  // flushed first, then each is put in place in the order given, so that a
  // full disk leaves every old file whole.
  static Outcome closeInOrder(std::initializer_list<RecordFile*> files);

 private:
  Outcome stop(const Outcome& outcome, const char* operation) const;

  Env& env_;
  std::string path_;
  std::string fileName_;
  DriveRoot root_;
  std::string hostPath_;
  size_t recordSize_ = 0;
  uint64_t position_ = 0;

  // Writes records held back to go out together with the next ones
  // adjacent to them; only records actually written are ever put back.
  Outcome flushWrites();

  // Opened existing: the host file, a read-ahead window over it, and a run
  // of adjacent written records not yet on disk.
  std::unique_ptr<HostFile> file_;
  std::vector<uint8_t> window_;
  uint64_t windowOffset_ = 0;
  std::vector<uint8_t> pendingWrites_;
  uint64_t pendingOffset_ = 0;
  bool written_ = false;  // since opened: to be flushed to disk on close

  // Created: the new content, not yet on disk.
  bool created_ = false;
  std::string content_;
};

}  // namespace bbs

#endif  // BBSDATA_RECORD_FILE_H_
