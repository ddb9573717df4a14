#include "common/drives/dos_board_files.h"

#include <string>

namespace bbs {

Outcome openDosRecordFile(Env& env, const DriveRoot& root,
                          std::string_view dosPath, size_t recordSize,
                          std::unique_ptr<RecordFile>* file,
                          RecordFile::Access access) {
  const std::string fileName = fileNameOf(dosPath);
  std::string hostPath;
  if (const Outcome outcome =
          resolveDosPath(env, root, dosPath, PathUse::kOpen, &hostPath);
      !outcome.ok()) {
    return outcome.at("open " + fileName);
  }
  return RecordFile::open(env, hostPath, fileName, recordSize, file, access);
}

Outcome createDosRecordFile(Env& env, const DriveRoot& root,
                            std::string_view dosPath, size_t recordSize,
                            std::unique_ptr<NewRecordFile>* file) {
  const std::string fileName = fileNameOf(dosPath);
  std::string hostPath;
  if (const Outcome outcome =
          resolveDosPath(env, root, dosPath, PathUse::kCreate, &hostPath);
      !outcome.ok()) {
    return outcome.at("create " + fileName);
  }
  *file = NewRecordFile::create(std::move(hostPath), fileName, recordSize);
  return Outcome();
}

Outcome lockBoard(Env& env, const DriveRoot& root, std::string_view path,
                  LockMode mode, std::unique_ptr<BoardLock>* lock) {
  lock->reset();
  std::string hostPath;
  if (!resolveDosPath(env, root, path, PathUse::kOpen, &hostPath).ok()) {
    return Outcome();
  }
  return lockBoardFile(env, hostPath, fileNameOf(path), mode, lock);
}

Outcome readStatus(Env& env, const std::string& path, StatusRecord* record) {
  std::unique_ptr<RecordFile> file;
  Outcome outcome =
      openDosRecordFile(env, DriveRoot{}, path, kStatusRecordSize, &file);
  if (outcome.ok()) outcome = file->read(record->bytes);
  if (outcome.ok()) outcome = file->close();
  return outcome;
}

Outcome writeStatus(Env& env, const std::string& path,
                    const StatusRecord& record) {
  std::unique_ptr<NewRecordFile> file;
  Outcome outcome =
      createDosRecordFile(env, DriveRoot{}, path, kStatusRecordSize, &file);
  if (outcome.ok()) outcome = file->append(record.bytes);
  if (outcome.ok()) outcome = NewRecordFile::putInPlace(env, {file.get()});
  return outcome;
}

}  // namespace bbs
