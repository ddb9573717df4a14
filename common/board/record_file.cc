#include "common/board/record_file.h"

#include <algorithm>
#include <cstring>

#include "common/host/disk_pages.h"

namespace bbs {

namespace {

// Read-ahead window: about 128 KB, a whole number of records.
constexpr size_t kWindowBytes = 128 * 1024;

}  // namespace

RecordFile::RecordFile(std::unique_ptr<HostFile> file, std::string fileName,
                       size_t recordSize, Access access)
    : file_(std::move(file)),
      fileName_(std::move(fileName)),
      recordSize_(recordSize),
      access_(access) {}

Outcome RecordFile::open(Env& env, const std::string& hostPath,
                         std::string_view fileName, size_t recordSize,
                         std::unique_ptr<RecordFile>* file, Access access) {
  std::unique_ptr<HostFile> hostFile;
  const Outcome outcome = access == Access::kRead
                              ? env.openForReading(hostPath, &hostFile)
                              : env.openExisting(hostPath, &hostFile);
  if (!outcome.ok()) {
    // The host says in a few words why, when it is more than the error
    // number tells: "a FIFO, not a file".
    const std::string why = outcome.explanation();
    const std::string name(fileName);
    return why.empty()
               ? outcome.at("open " + name)
               : outcome.at("open " + name)
                     .withReason(name + " cannot be opened (" + why + ")");
  }
  file->reset(new RecordFile(std::move(hostFile), std::string(fileName),
                             recordSize, access));
  return Outcome();
}

Outcome RecordFile::stop(const Outcome& outcome, const char* operation) const {
  return outcome.at(std::string(operation) + " " + fileName_);
}

uint64_t RecordFile::recordCount() const {
  if (recordSize_ == 0 || !file_) return 0;
  return file_->size() / recordSize_;
}

Outcome RecordFile::read(std::span<uint8_t> record) {
  if (record.size() != recordSize_) {
    return Outcome::Stop(kReadPastEnd, "read " + fileName_);
  }
  const uint8_t* bytes = nullptr;
  if (Outcome outcome = readInPlace(&bytes); !outcome.ok()) return outcome;
  std::memcpy(record.data(), bytes, recordSize_);
  return Outcome();
}

Outcome RecordFile::readInPlace(const uint8_t** record) {
  const uint64_t offset = position_ * recordSize_;
  // A record the window holds is served from it, as the file held it when
  // the window was read: another program may have moved the file's end
  // since, which update() finds, as it reads each record it changes again.
  const bool inWindow = offset >= windowOffset_ &&
                        offset + recordSize_ <= windowOffset_ + window_.size();
  if (!inWindow && position_ >= recordCount()) {
    return Outcome::Stop(kReadPastEnd, "read " + fileName_);
  }
  {
    if (!inWindow) {
      // No more than the whole records left: a small file such as
      // STATUS.DAT costs no more than its own size.
      const uint64_t left = (recordCount() - position_) * recordSize_;
      const size_t perWindow = std::max<size_t>(1, kWindowBytes / recordSize_);
      window_.resize(static_cast<size_t>(
          std::min<uint64_t>(perWindow * recordSize_, left)));
      size_t got = 0;
      const Outcome outcome =
          file_->readAt(offset, window_.size(), window_.data(), &got);
      window_.resize(got);
      windowOffset_ = offset;
      if (!outcome.ok()) return stop(outcome, "read");
      if (got < recordSize_) {
        return Outcome::Stop(kReadPastEnd, "read " + fileName_);
      }
    }
    *record = window_.data() + (offset - windowOffset_);
  }
  ++position_;
  return Outcome();
}

Outcome RecordFile::readRecordsInPlace(std::span<const uint8_t>* records) {
  const uint8_t* first = nullptr;
  if (Outcome outcome = readInPlace(&first); !outcome.ok()) return outcome;
  // The window holds whole records only, all of them the file's.
  const uint64_t next = position_ * recordSize_;
  const uint64_t windowEnd = windowOffset_ + window_.size();
  const uint64_t more = next < windowEnd ? (windowEnd - next) / recordSize_ : 0;
  position_ += more;
  *records = std::span<const uint8_t>(
      first, static_cast<size_t>((more + 1) * recordSize_));
  return Outcome();
}

uint64_t RecordFile::readyStretch(std::span<const uint32_t> indexes,
                                  std::span<const ByteRange> examined,
                                  uint64_t most) {
  // The bytes looked at in the records from the first on, as long as no
  // more than a 4 KB page lies between two records' and the stretch is
  // `most` bytes at most: a page that holds none of them is not made ready
  // (which may mark it as changed).
  const uint64_t begin = uint64_t{indexes[0]} * recordSize_ + examined[0].begin;
  uint64_t end = uint64_t{indexes[0]} * recordSize_ + examined.back().end;
  for (size_t k = 1; k < indexes.size(); ++k) {
    const uint64_t offset = uint64_t{indexes[k]} * recordSize_;
    const uint64_t from = offset + examined[0].begin;
    const uint64_t to = offset + examined.back().end;
    if (from < end || from - end >= kDiskPageSize || to - begin > most) break;
    end = to;
  }
  map_->willChange(begin, static_cast<size_t>(end - begin));
  return end;
}

Outcome RecordFile::update(std::span<const uint32_t> indexes,
                           const ChangeRecord& change,
                           std::span<const ByteRange> examined) {
  if (!file_ || access_ == Access::kRead) {
    return Outcome::Stop(kWriteFailed, "write " + fileName_);
  }
  // What is read from now on comes from the file as changed.
  window_.clear();
  windowOffset_ = 0;
  if (!map_) {
    if (Outcome outcome = file_->mapShared(&map_); !outcome.ok()) {
      return stop(outcome, "write");
    }
  }
  changing_.resize(recordSize_);
  const ByteRange whole{0, recordSize_};
  if (examined.empty()) examined = std::span<const ByteRange>(&whole, 1);
  // The map's pages behind go back every so often, so that a pass over a
  // large file holds no more than this much of it in memory.
  constexpr uint64_t kHeldBytes = 128 * 1024;
  uint64_t heldFrom = indexes.empty() ? 0 : uint64_t{indexes[0]} * recordSize_;
  // A pass that starts again further back has the disk take its pages anew.
  syncStartedTo_ = std::min(syncStartedTo_, pageStart(heldFrom));
  uint64_t heldTo = heldFrom;
  uint64_t readyTo = 0;  // the end of the stretch made ready for changes
  for (size_t k = 0; k < indexes.size(); ++k) {
    const uint32_t index = indexes[k];
    const uint64_t offset = uint64_t{index} * recordSize_;
    if (offset - heldFrom >= kHeldBytes) {
      map_->release(heldFrom, static_cast<size_t>(offset - heldFrom));
      heldFrom = offset;
      startSyncBefore(offset);
    }
    heldTo = offset + recordSize_;
    if (offset + examined.back().end > readyTo) {
      readyTo = readyStretch(indexes.subspan(k), examined, kHeldBytes);
    }
    if (Outcome outcome = map_->read(offset, examined, changing_.data());
        !outcome.ok()) {
      return stop(outcome, "read");
    }
    changedRanges_.clear();
    Change changed{changedRanges_};
    change(index, std::span<uint8_t>(changing_), &changed);
    if (changedRanges_.empty()) continue;
    // Counted as changed before the store: one that fails part way may
    // have stored some of its bytes.
    unsynced_ = true;
    const Outcome outcome = map_->write(
        offset, changing_.data(), std::span<const ByteRange>(changedRanges_));
    if (!outcome.ok()) {
      return stop(outcome,
                  outcome.errorNumber() == kReadPastEnd ? "read" : "write");
    }
    written_ = true;
  }
  if (heldTo > heldFrom) {
    map_->release(heldFrom, static_cast<size_t>(heldTo - heldFrom));
  }
  return Outcome();
}

void RecordFile::startSyncBefore(uint64_t offset) {
  // The disk takes the pages changed so far a few at a time while later
  // ones change, rather than all of them at the flush. Only pages that no
  // change to come can touch: changes go in ascending order, and the page
  // that holds `offset` may still change.
  constexpr uint64_t kStartedBytes = 1024 * 1024;
  const uint64_t done = pageStart(offset);
  if (done < syncStartedTo_ || done - syncStartedTo_ < kStartedBytes) return;
  map_->startSync(syncStartedTo_, static_cast<size_t>(done - syncStartedTo_));
  syncStartedTo_ = done;
}

Outcome RecordFile::sync() {
  if (!file_) return Outcome::Stop(kWriteFailed, "write " + fileName_);
  // Records changed through the map are flushed through it.
  const Outcome synced = stop(map_ ? map_->sync() : file_->sync(), "write");
  if (synced.ok()) unsynced_ = false;
  return synced;
}

Outcome RecordFile::close() {
  if (!file_) return Outcome::Stop(kWriteFailed, "write " + fileName_);
  Outcome outcome;
  // Whatever is put in place next may rely on these records, so they reach
  // the disk first, unless sync() has put every one there already.
  if (unsynced_) {
    outcome = stop(map_ ? map_->sync() : file_->sync(), "write");
  }
  map_.reset();
  file_.reset();
  window_.clear();
  return outcome;
}

}  // namespace bbs
