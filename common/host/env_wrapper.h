// EnvWrapper: a host that hands every call to another one. A test host that
// changes a few services derives from it and overrides only those; the rest
// reach the wrapped host unchanged. HostFileWrapper does the same for one
// open file.
#ifndef BBSDATA_HOST_ENV_WRAPPER_H_
#define BBSDATA_HOST_ENV_WRAPPER_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/env.h"

namespace bbs {

class EnvWrapper : public Env {
 public:
  // Every call goes to `target`, which must outlive the wrapper.
  explicit EnvWrapper(Env* target) : target_(target) {}

  Env* target() const { return target_; }

  Date today() override { return target_->today(); }
  std::string currentDirectory() override {
    return target_->currentDirectory();
  }
  bool settleBoardAccount(std::string* refusal) override {
    return target_->settleBoardAccount(refusal);
  }
  EntryKind entryKind(const std::string& hostPath) override {
    return target_->entryKind(hostPath);
  }
  std::vector<std::string> listDirectory(const std::string& hostPath) override {
    return target_->listDirectory(hostPath);
  }
  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    return target_->openExisting(hostPath, file);
  }
  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    return target_->openForReading(hostPath, file);
  }
  Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) override {
    return target_->prepareReplacement(hostPath, contents, pending);
  }
  Outcome checkReplaceable(const std::string& hostPath,
                           std::string* reason) override {
    return target_->checkReplaceable(hostPath, reason);
  }
  Outcome removeFile(const std::string& hostPath) override {
    return target_->removeFile(hostPath);
  }
  void removeLeftoverReplacements(const std::string& hostPath) override {
    target_->removeLeftoverReplacements(hostPath);
  }
  Outcome tryLock(const std::string& hostPath, LockMode mode,
                  std::unique_ptr<BoardLock>* lock) override {
    return target_->tryLock(hostPath, mode, lock);
  }
  void holdInterrupts(bool hold) override { target_->holdInterrupts(hold); }
  std::optional<DriveSpace> driveSpace(int driveNumber) override {
    return target_->driveSpace(driveNumber);
  }
  std::optional<DriveSpace> folderSpace(const std::string& hostPath) override {
    return target_->folderSpace(hostPath);
  }
  std::string realPath(const std::string& hostPath) override {
    return target_->realPath(hostPath);
  }
  std::optional<std::string> environmentVariable(
      const std::string& name) override {
    return target_->environmentVariable(name);
  }
  void pause(int64_t microseconds) override { target_->pause(microseconds); }

 private:
  Env* target_;
};

class HostFileWrapper : public HostFile {
 public:
  explicit HostFileWrapper(std::unique_ptr<HostFile> target)
      : target_(std::move(target)) {}

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    return target_->readAt(offset, length, out, got);
  }
  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    return target_->writeAt(offset, bytes, length);
  }
  uint64_t size() const override { return target_->size(); }
  Outcome sync() override { return target_->sync(); }
  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    return target_->mapShared(map);
  }

 private:
  std::unique_ptr<HostFile> target_;
};

}  // namespace bbs

#endif  // BBSDATA_HOST_ENV_WRAPPER_H_
