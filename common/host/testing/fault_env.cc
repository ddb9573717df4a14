#include "common/host/testing/fault_env.h"

#include <algorithm>

#include "common/host/host_path.h"

namespace bbs::testing {

namespace {

class NotedFile : public HostFile {
 public:
  NotedFile(std::unique_ptr<HostFile> file, std::string path,
            std::vector<DiskEvent>* events)
      : file_(std::move(file)), path_(std::move(path)), events_(events) {}

  Outcome readAt(uint64_t offset, size_t length, uint8_t* out,
                 size_t* got) override {
    return file_->readAt(offset, length, out, got);
  }
  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    events_->push_back(
        {DiskEvent::kWrite, path_, offset,
         std::string(reinterpret_cast<const char*>(bytes), length)});
    return file_->writeAt(offset, bytes, length);
  }
  uint64_t size() const override { return file_->size(); }
  Outcome sync() override {
    events_->push_back({DiskEvent::kSync, path_, 0, ""});
    return file_->sync();
  }

 private:
  std::unique_ptr<HostFile> file_;
  std::string path_;
  std::vector<DiskEvent>* events_;
};

class NotedReplacement : public PendingReplacement {
 public:
  NotedReplacement(std::unique_ptr<PendingReplacement> pending,
                   std::string path, std::string contents,
                   std::vector<DiskEvent>* events)
      : pending_(std::move(pending)),
        path_(std::move(path)),
        contents_(std::move(contents)),
        events_(events) {}
  Outcome commit() override {
    events_->push_back({DiskEvent::kReplace, path_, 0, contents_});
    const Outcome outcome = pending_->commit();
    // The host flushes the folder right after the rename.
    events_->push_back({DiskEvent::kFolderSync, path_, 0, ""});
    return outcome;
  }

 private:
  std::unique_ptr<PendingReplacement> pending_;
  std::string path_;
  std::string contents_;
  std::vector<DiskEvent>* events_;
};

void apply(std::map<std::string, std::string>& files, const DiskEvent& event,
           size_t length) {
  std::string& file = files[event.path];
  if (file.size() < event.offset + length) file.resize(event.offset + length);
  std::copy_n(event.bytes.begin(), length,
              file.begin() + static_cast<ptrdiff_t>(event.offset));
}

}  // namespace

Outcome FaultEnv::openExisting(const std::string& hostPath,
                               std::unique_ptr<HostFile>* file) {
  std::unique_ptr<HostFile> opened;
  const Outcome outcome = MemoryEnv::openExisting(hostPath, &opened);
  if (outcome.ok()) {
    *file = std::make_unique<NotedFile>(std::move(opened), hostPath, &events);
  }
  return outcome;
}

Outcome FaultEnv::prepareReplacement(
    const std::string& hostPath, std::string_view contents,
    std::unique_ptr<PendingReplacement>* pending) {
  std::unique_ptr<PendingReplacement> prepared;
  const Outcome outcome =
      MemoryEnv::prepareReplacement(hostPath, contents, &prepared);
  if (outcome.ok()) {
    *pending = std::make_unique<NotedReplacement>(
        std::move(prepared), hostPath, std::string(contents), &events);
  }
  return outcome;
}

std::map<std::string, std::string> diskAfterPowerCut(
    const std::map<std::string, std::string>& files,
    const std::vector<DiskEvent>& events, size_t count, PowerCut cut,
    size_t edge) {
  std::map<std::string, std::string> disk = files;
  if (cut == PowerCut::kUnflushedKept) {
    for (size_t i = 0; i < count; ++i) {
      const DiskEvent& event = events[i];
      if (event.kind == DiskEvent::kWrite)
        apply(disk, event, event.bytes.size());
      if (event.kind == DiskEvent::kReplace) disk[event.path] = event.bytes;
    }
    return disk;
  }
  // Which writes and renames a later flush made durable.
  std::vector<bool> durable(count, false);
  for (size_t i = 0; i < count; ++i) {
    const DiskEvent& event = events[i];
    for (size_t j = i + 1; j < count && !durable[i]; ++j) {
      const DiskEvent& later = events[j];
      if (event.kind == DiskEvent::kWrite && later.kind == DiskEvent::kSync &&
          later.path == event.path) {
        durable[i] = true;
      }
      if (event.kind == DiskEvent::kReplace &&
          later.kind == DiskEvent::kFolderSync &&
          hostParentDirectory(later.path) == hostParentDirectory(event.path)) {
        durable[i] = true;
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const DiskEvent& event = events[i];
    if (event.kind == DiskEvent::kWrite && durable[i]) {
      apply(disk, event, event.bytes.size());
    }
    if (event.kind == DiskEvent::kReplace && durable[i]) {
      disk[event.path] = event.bytes;
    }
  }
  if (cut == PowerCut::kLastWriteTorn && count > 0 &&
      events[count - 1].kind == DiskEvent::kWrite && !durable[count - 1]) {
    const DiskEvent& last = events[count - 1];
    const uint64_t firstEdge = (last.offset / 4096 + 1) * 4096;
    const uint64_t at = firstEdge + 4096 * edge;
    if (at < last.offset + last.bytes.size()) {
      apply(disk, last, static_cast<size_t>(at - last.offset));
    }
  }
  return disk;
}

}  // namespace bbs::testing
