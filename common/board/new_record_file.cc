#include "common/board/new_record_file.h"

#include <vector>

#include "common/board/replacement.h"

namespace bbs {

Outcome NewRecordFile::create(Env& env, std::string_view path,
                              const DriveRoot& root, size_t recordSize,
                              std::unique_ptr<NewRecordFile>* file) {
  std::string hostPath;
  const Outcome outcome =
      resolveDosPath(env, root, path, PathUse::kCreate, &hostPath);
  const std::string fileName = fileNameOf(path);
  if (!outcome.ok()) return outcome.at("create " + fileName);
  file->reset(new NewRecordFile(std::move(hostPath), fileName, recordSize));
  return Outcome();
}

Outcome NewRecordFile::append(std::span<const uint8_t> record) {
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
    file->placed_ = true;
    replacements.push_back({file->hostPath_, file->content_, file->fileName_});
  }
  return replaceFilesInOrder(env, replacements);
}

}  // namespace bbs
