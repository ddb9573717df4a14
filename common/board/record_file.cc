#include "common/board/record_file.h"

#include <algorithm>
#include <cstring>

#include "common/drives/dos_path.h"

namespace bbs {

namespace {

// Read-ahead window: about 128 KB, a whole number of records.
constexpr size_t kWindowBytes = 128 * 1024;
// Records changed in place are read back and written in windows of at most
// this many bytes.
constexpr uint64_t kUpdateWindowBytes = 256 * 1024;

}  // namespace

RecordFile::RecordFile(std::unique_ptr<HostFile> file, std::string fileName,
                       size_t recordSize, Access access)
    : file_(std::move(file)),
      fileName_(std::move(fileName)),
      recordSize_(recordSize),
      access_(access) {}

Outcome RecordFile::open(Env& env, std::string_view path, const DriveRoot& root,
                         size_t recordSize, std::unique_ptr<RecordFile>* file,
                         Access access) {
  const std::string fileName = fileNameOf(path);
  std::string hostPath;
  Outcome outcome = resolveDosPath(env, root, path, PathUse::kOpen, &hostPath);
  std::unique_ptr<HostFile> hostFile;
  if (outcome.ok()) {
    outcome = access == Access::kRead ? env.openForReading(hostPath, &hostFile)
                                      : env.openExisting(hostPath, &hostFile);
  }
  if (!outcome.ok()) {
    // The host says in a few words why, when it is more than the error
    // number tells: "a FIFO, not a file".
    const std::string why = outcome.explanation();
    return why.empty() ? outcome.at("open " + fileName)
                       : outcome.at("open " + fileName)
                             .explained(fileName + " cannot be opened (" + why +
                                        "); nothing was changed.");
  }
  file->reset(
      new RecordFile(std::move(hostFile), fileName, recordSize, access));
  return Outcome();
}

Outcome RecordFile::stop(const Outcome& outcome, const char* operation) const {
  return outcome.at(std::string(operation) + " " + fileName_);
}

uint64_t RecordFile::recordCount() const {
  if (recordSize_ == 0 || !file_) return 0;
  const uint64_t written = pendingOffset_ + pendingWrites_.size();
  return std::max(file_->size(), written) / recordSize_;
}

Outcome RecordFile::read(std::span<uint8_t> record) {
  if (record.size() != recordSize_ || position_ >= recordCount()) {
    return Outcome::Stop(kReadPastEnd, "read " + fileName_);
  }
  const uint64_t offset = position_ * recordSize_;
  {
    if (offset < windowOffset_ ||
        offset + recordSize_ > windowOffset_ + window_.size()) {
      // What was written must be on disk before it is read back.
      if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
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
    std::memcpy(record.data(), window_.data() + (offset - windowOffset_),
                recordSize_);
  }
  ++position_;
  return Outcome();
}

Outcome RecordFile::write(std::span<const uint8_t> record) {
  if (record.size() != recordSize_ || !file_ || access_ == Access::kRead) {
    return Outcome::Stop(kWriteFailed, "write " + fileName_);
  }
  const uint64_t offset = position_ * recordSize_;
  {
    if (offset != pendingOffset_ + pendingWrites_.size()) {
      if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
      pendingOffset_ = offset;
    }
    pendingWrites_.insert(pendingWrites_.end(), record.begin(), record.end());
    written_ = true;
    if (pendingWrites_.size() >= kWindowBytes) {
      if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
    }
    // Keep the read-ahead window in step with what is now on disk.
    if (offset >= windowOffset_ &&
        offset + recordSize_ <= windowOffset_ + window_.size()) {
      std::memcpy(window_.data() + (offset - windowOffset_), record.data(),
                  recordSize_);
    }
  }
  ++position_;
  return Outcome();
}

Outcome RecordFile::flushWrites() {
  if (pendingWrites_.empty()) return Outcome();
  const Outcome outcome = file_->writeAt(pendingOffset_, pendingWrites_.data(),
                                         pendingWrites_.size());
  pendingOffset_ += pendingWrites_.size();
  pendingWrites_.clear();
  return stop(outcome, "write");
}

Outcome RecordFile::update(std::span<const uint32_t> indexes,
                           const ChangeRecord& change) {
  if (!file_ || access_ == Access::kRead) {
    return Outcome::Stop(kWriteFailed, "write " + fileName_);
  }
  if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
  // What is read from now on comes from the file as changed.
  window_.clear();
  windowOffset_ = 0;
  size_t first = 0;
  while (first < indexes.size()) {
    // The records that fit one window with the first.
    const uint64_t start = uint64_t{indexes[first]} * recordSize_;
    size_t last = first;
    while (last + 1 < indexes.size() &&
           (uint64_t{indexes[last + 1]} + 1) * recordSize_ - start <=
               kUpdateWindowBytes) {
      ++last;
    }
    const uint64_t length = (uint64_t{indexes[last]} + 1) * recordSize_ - start;
    updateWindow_.resize(static_cast<size_t>(length));
    size_t got = 0;
    const Outcome read =
        file_->readAt(start, updateWindow_.size(), updateWindow_.data(), &got);
    if (!read.ok()) return stop(read, "read");
    uint64_t changedBegin = length, changedEnd = 0;
    bool shortened = false;
    for (size_t k = first; k <= last; ++k) {
      const uint64_t at = uint64_t{indexes[k]} * recordSize_ - start;
      if (at + recordSize_ > got) {
        shortened = true;
        break;
      }
      const Change changed =
          change(indexes[k],
                 std::span<uint8_t>(updateWindow_.data() + at, recordSize_));
      if (changed.begin < changed.end) {
        changedBegin = std::min<uint64_t>(changedBegin, at + changed.begin);
        changedEnd = std::max<uint64_t>(changedEnd, at + changed.end);
      }
    }
    if (changedBegin < changedEnd) {
      const Outcome outcome = file_->writeAt(
          start + changedBegin, updateWindow_.data() + changedBegin,
          static_cast<size_t>(changedEnd - changedBegin));
      if (!outcome.ok()) return stop(outcome, "write");
      written_ = true;
    }
    if (shortened) return Outcome::Stop(kReadPastEnd, "read " + fileName_);
    first = last + 1;
  }
  return Outcome();
}

Outcome RecordFile::sync() {
  if (!file_) return Outcome::Stop(kWriteFailed, "write " + fileName_);
  if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
  return stop(file_->sync(), "write");
}

Outcome RecordFile::close() {
  if (!file_) return Outcome::Stop(kWriteFailed, "write " + fileName_);
  Outcome outcome = flushWrites();
  // Whatever is put in place next may rely on these records, so they reach
  // the disk first.
  if (outcome.ok() && written_) outcome = stop(file_->sync(), "write");
  file_.reset();
  window_.clear();
  pendingWrites_.clear();
  return outcome;
}

}  // namespace bbs
