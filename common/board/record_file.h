// Record files: the board's binary files of fixed-size records with no
// header, record k at bytes k * size to (k + 1) * size - 1.
//
// RecordFile reads an existing file record by record through a read-ahead
// buffer, so a pass over a large USER.LST costs about one read of it, and
// changes records in place in the few bytes each change touches, through a
// shared map of the file, with no call to the host per record (update()).
// That is how the programs read USER.LST and STATUS.DAT and how the purge
// changes USER.LST's records and STATUS.DAT's active user count. A board
// file the programs replace whole (NAMES.LST, ERASING.LST, the bulletins)
// is written from its whole new content by replacement.h, never through
// RecordFile.
//
// Every operation returns an Outcome whose stop names the operation and the
// file, such as "read USER.LST".
#ifndef COMMON_BOARD_RECORD_FILE_H_
#define COMMON_BOARD_RECORD_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

class RecordFile {
 public:
  enum class Access {
    kReadWrite,
    kRead,  // the file may be read-only or on a read-only medium; update()
            // fails
  };

  // Opens the file at host path `hostPath`, whose board name `fileName`
  // ("USER.LST") the stops carry, at record 0, for reading and writing
  // unless `access` says reading only. Fails with 3 when a folder is
  // missing, 2 when the file is, and 5 when it cannot be opened as asked;
  // `*file` is then left alone. Anything but a regular file fails with 5,
  // explained for the sysop: "USER.LST cannot be opened (a FIFO, not a
  // file); nothing was changed." A file the board names by a DOS path is
  // looked up on the host by the caller first.
  [[nodiscard]] static Outcome open(Env& env, const std::string& hostPath,
                                    std::string_view fileName,
                                    size_t recordSize,
                                    std::unique_ptr<RecordFile>* file,
                                    Access access = Access::kReadWrite);

  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whole records in the file; a partial record at the end does not count.
  uint64_t recordCount() const;

  // Positions at record `index`.
  void seek(uint64_t index) { position_ = index; }

  // Drops what was read ahead, so that the next read comes from the file
  // as it holds it now, with what other programs wrote to it since.
  void dropReadAhead() {
    window_.clear();
    windowOffset_ = 0;
  }

  // Reads the record at the current position into `record` (recordSize
  // bytes) and advances. Fails with 100 where no whole record remains.
  [[nodiscard]] Outcome read(std::span<uint8_t> record);
  // As read(), but `*record` is set to the record's bytes where they lie in
  // the read-ahead buffer, good until the next call on this file.
  [[nodiscard]] Outcome readInPlace(const uint8_t** record);

  // As readInPlace(), but for every record from the current position that
  // the read-ahead buffer holds (at least one): `*records` is set to their
  // bytes, a whole number of records, good until the next call on this
  // file, and the position moves past them.
  [[nodiscard]] Outcome readRecordsInPlace(std::span<const uint8_t>* records);

  // The bytes of a record that a change stores, as ranges within it in the
  // order they are to be stored; none when the change left it alone.
  struct Change {
    // Kept by the file and reused from record to record.
    std::vector<ByteRange>& ranges;

    // Adds bytes [begin, end), joined to the range before when it ends
    // exactly where this begins. Called for every run of bytes a change
    // makes, so it is here to be inlined.
    void add(size_t begin, size_t end) {
      if (begin >= end) return;
      if (!ranges.empty() && ranges.back().end == begin) {
        ranges.back().end = end;
        return;
      }
      ranges.push_back(ByteRange{begin, end});
    }
  };
  using ChangeRecord = std::function<void(
      uint64_t index, std::span<uint8_t> record, Change* change)>;

  // Changes records `indexes` (ascending) in place, each as the file holds
  // it now: `change` is given a copy of each record to change and notes in
  // `*change` which bytes of it to store, and only those bytes are stored
  // into the file, through a shared map of it, so another program's write
  // to other bytes of the record is never undone. When `examined` lists
  // ranges of a record, only they are read from the file and the rest of
  // the copy means nothing; `change` must look at no other byte. A record
  // the file no longer holds, because another program shortened it, is a
  // stop 100 at "read" + the file's name; the records before it are
  // changed.
  [[nodiscard]] Outcome update(std::span<const uint32_t> indexes,
                               const ChangeRecord& change,
                               std::span<const ByteRange> examined = {});

  // Whether any record was changed since the file was opened.
  bool written() const { return written_; }

  // Puts every record changed so far on the disk itself.
  [[nodiscard]] Outcome sync();

  // Puts every record changed on the disk itself (flushed), then closes the
  // file; anything after fails.
  [[nodiscard]] Outcome close();

 private:
  RecordFile(std::unique_ptr<HostFile> file, std::string fileName,
             size_t recordSize, Access access);

  Outcome stop(const Outcome& outcome, const char* operation) const;
  // Tells the map that the `examined` bytes of the records from
  // `indexes[0]` on (no further than `most` bytes on) are about to change;
  // the end of that stretch in the file.
  uint64_t readyStretch(std::span<const uint32_t> indexes,
                        std::span<const ByteRange> examined, uint64_t most);

  // Has the map start putting the pages changed so far on the disk, up to
  // the page that holds byte `offset`, once enough of them wait.
  void startSyncBefore(uint64_t offset);

  std::unique_ptr<HostFile> file_;
  const std::string fileName_;
  const size_t recordSize_;
  const Access access_;
  uint64_t position_ = 0;

  // A read-ahead window over the file.
  std::vector<uint8_t> window_;
  uint64_t windowOffset_ = 0;
  // The file shared, once a record was changed; the record being changed.
  std::unique_ptr<SharedFileMap> map_;
  std::vector<uint8_t> changing_;
  std::vector<ByteRange> changedRanges_;
  uint64_t syncStartedTo_ = 0;  // the disk was asked to take the pages before
  bool written_ = false;        // since opened
  bool unsynced_ = false;       // since the last sync(): to be flushed on close
};

}  // namespace bbs

#endif  // COMMON_BOARD_RECORD_FILE_H_
