// Record files: the board's binary files of fixed-size records with no
// header, record k at bytes k * size to (k + 1) * size - 1.
//
// RecordFile reads and writes an existing file in place, record by record,
// through a read-ahead buffer, so a pass over a large USER.LST costs about
// one read of it. Writes to adjacent records go out together. A new file
// that replaces an old one whole is a NewRecordFile (new_record_file.h).
//
// Every operation returns an Outcome whose stop names the operation and the
// file, such as "read USER.LST".
#ifndef BBSDATA_RECORD_FILE_H_
#define BBSDATA_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

class RecordFile {
 public:
  enum class Access {
    kReadWrite,
    kRead,  // the file may be read-only or on a read-only medium; write()
            // fails
  };

  // Opens DOS path `path`, looked up under the run's drive `root` when it
  // lies on that drive, at record 0, for reading and writing unless
  // `access` says reading only. Fails with 3 when a directory is missing, 2
  // when the file is, and 5 when it cannot be opened as asked; `*file` is
  // then left alone. Anything but a regular file fails with 5, explained
  // for the sysop: "USER.LST cannot be opened (a FIFO, not a file); nothing
  // was changed."
  [[nodiscard]] static Outcome open(Env& env, std::string_view path,
                                    const DriveRoot& root, size_t recordSize,
                                    std::unique_ptr<RecordFile>* file,
                                    Access access = Access::kReadWrite);

  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whole records in the file; a partial record at the end does not count.
  uint64_t recordCount() const;

  // Positions at record `index`.
  void seek(uint64_t index) { position_ = index; }

  // Reads the record at the current position into `record` (recordSize
  // bytes) and advances. Fails with 100 where no whole record remains.
  [[nodiscard]] Outcome read(std::span<uint8_t> record);

  // Writes `record` (recordSize bytes) at the current position and
  // advances; writing at the end extends the file. Fails with 101.
  [[nodiscard]] Outcome write(std::span<const uint8_t> record);

  // The bytes of a record that a change touched, [begin, end) within it;
  // begin == end when the change left the record alone.
  struct Change {
    size_t begin = 0;
    size_t end = 0;
  };
  using ChangeRecord =
      std::function<Change(uint64_t index, std::span<uint8_t> record)>;

  // Changes records `indexes` (ascending) in place, each as the file holds
  // it now, with few calls to the host: records near one another are read
  // back together, a window of up to 256 KB at a time, `change` is given
  // each of them to change, and the bytes from the first byte any change
  // touched to the last go back to the file in one write. Another
  // program's write to other bytes of the window between that read and
  // write would be undone; the window lasts microseconds. A record the file
  // no longer holds, because another program shortened it, is a stop 100
  // at "read" + the file's name; the records before it are changed.
  [[nodiscard]] Outcome update(std::span<const uint32_t> indexes,
                               const ChangeRecord& change);

  // Whether any record was written or changed since the file was opened.
  bool written() const { return written_; }

  // Puts every record written or changed so far on the disk itself.
  [[nodiscard]] Outcome sync();

  // Puts every record written on the disk itself (flushed), then closes the
  // file; anything after fails. Records written but not closed are lost.
  [[nodiscard]] Outcome close();

 private:
  RecordFile(std::unique_ptr<HostFile> file, std::string fileName,
             size_t recordSize, Access access);

  Outcome stop(const Outcome& outcome, const char* operation) const;
  // Writes records held back to go out together with the next ones
  // adjacent to them; only records actually written are ever put back.
  Outcome flushWrites();

  std::unique_ptr<HostFile> file_;
  const std::string fileName_;
  const size_t recordSize_;
  const Access access_;
  uint64_t position_ = 0;

  // A read-ahead window over the file, and a run of adjacent written
  // records not yet handed to the host.
  std::vector<uint8_t> window_;
  uint64_t windowOffset_ = 0;
  std::vector<uint8_t> pendingWrites_;
  std::vector<uint8_t> updateWindow_;
  uint64_t pendingOffset_ = 0;
  bool written_ = false;  // since opened: to be flushed to disk on close
};

}  // namespace bbs

#endif  // BBSDATA_RECORD_FILE_H_
