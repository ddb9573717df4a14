/*
 * Moves fixed-size records in one of two modes that share a record position: in place through a
 * host file, or in a memory buffer that replaces the file on closing. A bound path must be opened
 * or created before records can be moved. In-place reads come from a window of bytes, and in-place
 * writes gather in a run of adjacent records that goes out when a write is not adjacent, the run
 * grows large, a read needs a new window, or the file is closed or destroyed. Closing several
 * files syncs their in-place records before any created file is put in place.
 */
#include "common/record_file.h"

#include <algorithm>
#include <cstring>

#include "common/dos_path.h"
#include "common/replacement.h"

namespace bbs {

namespace {

// Read-ahead window: about 128 KB, a whole number of records.
constexpr size_t kWindowBytes = 128 * 1024;

}  // namespace

RecordFile::~RecordFile() {
  if (file_) flushWrites();
}

void RecordFile::bind(std::string path, DriveRoot root) {
  path_ = std::move(path);
  root_ = std::move(root);
  fileName_ = fileNameOf(path_);
}

Outcome RecordFile::stop(const Outcome& outcome, const char* operation) const {
  return outcome.at(std::string(operation) + " " + fileName_);
}

Outcome RecordFile::openExisting(size_t recordSize) {
  recordSize_ = recordSize;
  position_ = 0;
  window_.clear();
  pendingWrites_.clear();
  written_ = false;
  created_ = false;
  Outcome outcome =
      resolveDosPath(env_, root_, path_, PathUse::kOpen, &hostPath_);
  if (outcome.ok()) outcome = env_.openExisting(hostPath_, &file_);
  return stop(outcome, "open");
}

Outcome RecordFile::create(size_t recordSize) {
  recordSize_ = recordSize;
  position_ = 0;
  file_.reset();
  content_.clear();
  const Outcome outcome =
      resolveDosPath(env_, root_, path_, PathUse::kCreate, &hostPath_);
  created_ = outcome.ok();
  return stop(outcome, "create");
}

uint64_t RecordFile::recordCount() const {
  if (recordSize_ == 0) return 0;
  // Records still held back count too: a 5-byte file with a 5-byte record pending at offset 5 has
  // max(5, 10) / 5 = 2 records.
  const uint64_t written = pendingOffset_ + pendingWrites_.size();
  const uint64_t length = created_ ? content_.size()
                          : file_  ? std::max(file_->size(), written)
                                   : 0;
  return length / recordSize_;
}

Outcome RecordFile::read(std::span<uint8_t> record) {
  // A record size of 0 also ends here, because recordCount() is then 0, so the division by the
  // size below is never reached with it.
  if (record.size() != recordSize_ || position_ >= recordCount()) {
    return Outcome::Stop(kReadPastEnd, "read " + fileName_);
  }
  const uint64_t offset = position_ * recordSize_;
  if (created_) {
    std::memcpy(record.data(), content_.data() + offset, recordSize_);
  } else {
    if (offset < windowOffset_ ||
        offset + recordSize_ > windowOffset_ + window_.size()) {
      // What was written must be on disk before it is read back.
      if (Outcome outcome = flushWrites(); !outcome.ok()) return outcome;
      // For 893-byte records this is 131072 / 893 = 146 records, or 130378 bytes; a record larger
      // than the window still gets room for one.
      const size_t perWindow = std::max<size_t>(1, kWindowBytes / recordSize_);
      window_.resize(perWindow * recordSize_);
      size_t got = 0;
      const Outcome outcome =
          file_->readAt(offset, window_.size(), window_.data(), &got);
      // Trimmed to what arrived, so that near the end of the file the bounds test above does not
      // take unfilled bytes for data.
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
  if (record.size() != recordSize_ || (!created_ && !file_)) {
    return Outcome::Stop(kWriteFailed, "write " + fileName_);
  }
  const uint64_t offset = position_ * recordSize_;
  if (created_) {
    // Writing past the end after a seek fills the gap with zero bytes; rewriting an earlier record
    // leaves the length alone.
    if (content_.size() < offset + recordSize_) {
      content_.resize(offset + recordSize_, '\0');
    }
    std::memcpy(content_.data() + offset, record.data(), recordSize_);
  } else {
    // An adjacent record joins the run; any other starts a new run once the old one has been
    // written.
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
  // Moving to the end of the run lets the next adjacent record continue from here without starting
  // a new run.
  pendingOffset_ += pendingWrites_.size();
  pendingWrites_.clear();
  return stop(outcome, "write");
}

Outcome RecordFile::close() { return closeInOrder({this}); }

Outcome RecordFile::closeInOrder(std::initializer_list<RecordFile*> files) {
  std::vector<FileReplacement> replacements;
  for (RecordFile* file : files) {
    if (file->file_) {
      if (Outcome outcome = file->flushWrites(); !outcome.ok()) return outcome;
      // Whatever is put in place next may rely on these records, so they
      // reach the disk first.
      if (file->written_) {
        if (Outcome outcome = file->file_->sync(); !outcome.ok()) {
          return file->stop(outcome, "write");
        }
        file->written_ = false;
      }
    }
    file->file_.reset();
    file->window_.clear();
    if (file->created_) {
      replacements.push_back(
          {file->hostPath_, file->content_, file->fileName_});
    }
  }
  // The replacements hold views into each content_, so the buffers may be cleared only after this
  // call. The list must not be empty, since the first file's environment serves them all.
  const Outcome outcome =
      replaceFilesInOrder(files.begin()[0]->env_, replacements);
  for (RecordFile* file : files) {
    file->created_ = false;
    file->content_.clear();
  }
  return outcome;
}

}  // namespace bbs
