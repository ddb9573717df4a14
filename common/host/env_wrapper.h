// EnvWrapper: a host that hands every call to another one, and
// HostFileWrapper, a file that does the same. A test host that changes a
// few services derives from them and overrides only those; the rest reach
// the wrapped host or file unchanged.
#ifndef COMMON_HOST_ENV_WRAPPER_H_
#define COMMON_HOST_ENV_WRAPPER_H_

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host/env.h"

namespace bbs {

// Owns the wrapped file, which is destroyed with the wrapper. What the wrapped file calls on
// itself does not come back here, so an override in a derived class sees only the calls made
// through the wrapper.
class HostFileWrapper : public HostFile {
 public:
  // The file must not be null: the methods below use it without a check.
  explicit HostFileWrapper(std::unique_ptr<HostFile> target)
      : target_(std::move(target)) {}

  // Lends the wrapped file without giving it up; the pointer is good only while the wrapper lives.
  // EnvWrapper::findFileHolders() uses it to get at the file beneath.
  HostFile* target() const { return target_.get(); }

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
  void startSync() override { target_->startSync(); }
  Outcome truncate(uint64_t length) override {
    return target_->truncate(length);
  }
  // A rewrite in place reserves room before it changes a byte and stops if that fails, so a
  // derived file can play a full disk here with the old content still whole. releaseRoom() is
  // called when such a rewrite is dropped before its commit.
  Outcome reserveRoom(uint64_t length) override {
    return target_->reserveRoom(length);
  }
  void releaseRoom() override { target_->releaseRoom(); }
  std::string refusalForRoot() const override {
    return target_->refusalForRoot();
  }
  // The map is made by the wrapped file, so what is read or written through it does not pass
  // readAt() and writeAt() of this wrapper.
  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    return target_->mapShared(map);
  }

 private:
  std::unique_ptr<HostFile> target_;
};

// Borrows its host, where HostFileWrapper owns its file. Files opened through it come back as the
// wrapped host made them, so a derived host that wants to see their reads and writes must itself
// put them in a HostFileWrapper.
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
  std::unique_ptr<FolderHold> holdFolder(const std::string& hostPath) override {
    return target_->holdFolder(hostPath);
  }
  // The wrapped host calls `visit` directly; a derived host that hides or adds names has to pass
  // on a visitor of its own.
  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override {
    return target_->forEachEntry(hostPath, visit);
  }
  // This, openForReading() and createNewFile() are the three places where a derived host can wrap
  // the file handed out.
  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    return target_->openExisting(hostPath, file);
  }
  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    return target_->openForReading(hostPath, file);
  }
  Outcome fileFacts(const std::string& hostPath, FollowLinks follow,
                    FileFacts* facts) override {
    return target_->fileFacts(hostPath, follow, facts);
  }
  std::string finalTarget(const std::string& hostPath) override {
    return target_->finalTarget(hostPath);
  }
  std::string refusalForRoot(const std::string& hostPath) override {
    return target_->refusalForRoot(hostPath);
  }
  bool folderTakesNewFiles(const std::string& hostPath) override {
    return target_->folderTakesNewFiles(hostPath);
  }
  Outcome checkWritable(const std::string& hostPath) override {
    return target_->checkWritable(hostPath);
  }
  Outcome lookWritable(const std::string& hostPath) override {
    return target_->lookWritable(hostPath);
  }
  // `like` may be null: a replacement passes the old file's path when there is one, and null for a
  // file that is new.
  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override {
    return target_->createNewFile(hostPath, like, file);
  }
  // `*refused` tells a host that will not rename from other failures. A pending replacement whose
  // rename fails with it set rewrites the old file in place, so a derived host can force that path
  // by setting it and returning a failure.
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override {
    return target_->renameFile(from, to, replaceExisting, refused);
  }
  void syncFolder(const std::string& hostPath) override {
    target_->syncFolder(hostPath);
  }
  Outcome removeFile(const std::string& hostPath) override {
    return target_->removeFile(hostPath);
  }
  uint64_t processId() override { return target_->processId(); }
  bool processMayRun(uint64_t processId) override {
    return target_->processMayRun(processId);
  }
  Outcome tryLock(const std::string& hostPath, LockMode mode,
                  std::unique_ptr<BoardLock>* lock) override {
    return target_->tryLock(hostPath, mode, lock);
  }
  // A file wrapped (HostFileWrapper) is asked about as the file it wraps.
  void findFileHolders(std::span<const HostFile* const> files,
                       FileHolders* found) override {
    // Holders name a file by its index in the list, so each file keeps its place here and none is
    // dropped.
    std::vector<const HostFile*> unwrapped;
    for (const HostFile* file : files) {
      // Wrappers may be nested, hence a loop: a file wrapped twice takes two rounds. The cast
      // gives null for a file that is no wrapper, which ends it.
      while (const auto* wrapper = dynamic_cast<const HostFileWrapper*>(file)) {
        file = wrapper->target();
      }
      unwrapped.push_back(file);
    }
    target_->findFileHolders(unwrapped, found);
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
  // Pausing and steadyMicroseconds() are forwarded separately, so a derived host that simulates
  // time has to override both to keep them in step.
  void pause(int64_t microseconds) override { target_->pause(microseconds); }
  Env::ProgramEnd runProgram(
      const std::string& program,
      const std::vector<std::string>& arguments) override {
    return target_->runProgram(program, arguments);
  }
  void watchStopRequests() override { target_->watchStopRequests(); }
  bool stopRequested() override { return target_->stopRequested(); }
  std::string programFolder() override { return target_->programFolder(); }
  bool runsAsSuperuser() override { return target_->runsAsSuperuser(); }
  int64_t steadyMicroseconds() override {
    return target_->steadyMicroseconds();
  }

 private:
  Env* target_;
};

}  // namespace bbs

#endif  // COMMON_HOST_ENV_WRAPPER_H_
