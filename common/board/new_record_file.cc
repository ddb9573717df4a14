/*
 * Records gather in one in-memory string per file, and putInPlace hands the finished contents to
 * replaceFilesInOrder in the caller's order.
 */
#include "common/board/new_record_file.h"

#include <vector>

#include "common/board/replacement.h"

namespace bbs {

std::unique_ptr<NewRecordFile> NewRecordFile::create(std::string hostPath,
                                                     std::string_view fileName,
                                                     size_t recordSize) {
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<NewRecordFile>(new NewRecordFile(
      std::move(hostPath), std::string(fileName), recordSize));
}

Outcome NewRecordFile::append(std::span<const uint8_t> record) {
  // A record of another size would shift those after it and skew recordCount(), which divides by
  // recordSize_.
  if (record.size() != recordSize_ || placed_) {
    return Outcome::Stop(kWriteFailed, "write " + fileName_);
  }
  content_.append(reinterpret_cast<const char*>(record.data()), record.size());
  return Outcome();
}

Outcome NewRecordFile::putInPlace(Env& env,
                                  std::initializer_list<NewRecordFile*> files) {
  std::vector<FileReplacement> replacements;
  for (NewRecordFile* file : files) {
    if (file->placed_) {
      return Outcome::Stop(kWriteFailed, "write " + file->fileName_);
    }
    // Marked before anything is written, so a file listed twice stops the loop with the disk
    // untouched; a failed replacement uses the object up too.
    file->placed_ = true;
    replacements.push_back({file->hostPath_, file->content_, file->fileName_});
  }
  return replaceFilesInOrder(env, replacements);
}

}  // namespace bbs
