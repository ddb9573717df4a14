// New record files: the whole new content of a board file, built up in
// memory record by record and only put in place, whole, when it is done. A
// full disk or a stop half way leaves the previous file as it was. No
// program writes a board file this way: NAMES.LST, ERASING.LST and the
// bulletins are replaced through replacement.h, and STATUS.DAT's count is
// written in place (RecordFile::update()); only tests (and writeStatus(),
// which only tests call) use it.
#ifndef COMMON_BOARD_NEW_RECORD_FILE_H_
#define COMMON_BOARD_NEW_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

class NewRecordFile {
 public:
  // Starts new, empty content for the file at host path `hostPath`, whose
  // board name `fileName` ("NAMES.LST") the stops carry; the file on disk
  // stays as it is. A file the board names by a DOS path is looked up on
  // the host by the caller first.
  static std::unique_ptr<NewRecordFile> create(std::string hostPath,
                                               std::string_view fileName,
                                               size_t recordSize);

  NewRecordFile(const NewRecordFile&) = delete;
  NewRecordFile& operator=(const NewRecordFile&) = delete;

  uint64_t recordCount() const { return content_.size() / recordSize_; }

  // Adds `record` (recordSize bytes) at the end.
  [[nodiscard]] Outcome append(std::span<const uint8_t> record);

  // Puts the new files in place of the old ones: every new content is
  // written out and flushed first, then each is put in place in the order
  // given, so that a full disk leaves every old file whole. Each file can
  // be put in place once.
  [[nodiscard]] static Outcome putInPlace(
      Env& env, std::initializer_list<NewRecordFile*> files);

 private:
  NewRecordFile(std::string hostPath, std::string fileName, size_t recordSize)
      : hostPath_(std::move(hostPath)),
        fileName_(std::move(fileName)),
        recordSize_(recordSize) {}

  const std::string hostPath_;
  const std::string fileName_;
  const size_t recordSize_;
  std::string content_;
  bool placed_ = false;
};

}  // namespace bbs

#endif  // COMMON_BOARD_NEW_RECORD_FILE_H_
