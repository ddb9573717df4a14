/*
 * Notes what a program does to files held in memory as one ordered list of events, and works out
 * from the first `count` of them what a disk could hold if the power failed there. FaultEnv hands
 * out files wrapped in NotedFile, whose maps are wrapped in NotedMap; they append to the env's one
 * list, so the order between files is kept and the env must outlive them. diskAfterPowerCut()
 * replays that list over the starting contents. Events are matched to flushes by comparing paths
 * as text, so a file must keep one spelling.
 */
#include "common/host/testing/fault_env.h"

#include <algorithm>

#include "common/host/host_path.h"

namespace bbs::testing {

namespace {

class NotedMap : public SharedFileMap {
 public:
  NotedMap(std::unique_ptr<SharedFileMap> map, std::string path,
           std::vector<DiskEvent>* events)
      : map_(std::move(map)), path_(std::move(path)), events_(events) {}

  Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
               uint8_t* out) override {
    return map_->read(offset, ranges, out);
  }
  Outcome write(uint64_t offset, const uint8_t* bytes,
                std::span<const ByteRange> ranges) override {
    // One store becomes one event, however many ranges it has. Offsets of the pieces count from
    // the start of the file: range {10, 12} stored at offset 4096 is noted as two bytes at 4106.
    DiskEvent event{DiskEvent::kMapStore, path_, offset, "", {}, ""};
    for (const ByteRange& range : ranges) {
      // unflushedMappedPages() relies on no piece being empty: its `offset + bytes.size() - 1`
      // would wrap round for an empty piece at offset 0.
      if (range.begin >= range.end) continue;
      event.pieces.emplace_back(
          offset + range.begin,
          std::string(reinterpret_cast<const char*>(bytes + range.begin),
                      range.end - range.begin));
    }
    const Outcome outcome = map_->write(offset, bytes, ranges);
    if (outcome.ok() && !event.pieces.empty()) {
      events_->push_back(std::move(event));
    }
    return outcome;
  }
  Outcome sync() override {
    events_->push_back({DiskEvent::kSync, path_, 0, "", {}, ""});
    return map_->sync();
  }
  void release(uint64_t offset, size_t length) override {
    map_->release(offset, length);
  }

 private:
  std::unique_ptr<SharedFileMap> map_;
  std::string path_;
  std::vector<DiskEvent>* events_;
};

class NotedFile : public HostFileWrapper {
 public:
  NotedFile(std::unique_ptr<HostFile> file, std::string path,
            std::vector<DiskEvent>* events)
      : HostFileWrapper(std::move(file)),
        path_(std::move(path)),
        events_(events) {}

  Outcome writeAt(uint64_t offset, const uint8_t* bytes,
                  size_t length) override {
    // Noted before the write is passed on, so the event stays even if the write fails; a map store
    // is noted only once it has succeeded.
    events_->push_back(
        {DiskEvent::kWrite,
         path_,
         offset,
         std::string(reinterpret_cast<const char*>(bytes), length),
         {},
         ""});
    return target()->writeAt(offset, bytes, length);
  }
  Outcome sync() override {
    events_->push_back({DiskEvent::kSync, path_, 0, "", {}, ""});
    return target()->sync();
  }
  Outcome truncate(uint64_t length) override {
    // The new length travels in the event's offset, where shorten() reads it.
    events_->push_back({DiskEvent::kTruncate, path_, length, "", {}, ""});
    return target()->truncate(length);
  }
  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    std::unique_ptr<SharedFileMap> inner;
    // The map is made on the wrapped file, not on this one: a map that stores by writing then goes
    // round writeAt() here, and its store is not noted a second time as a write.
    if (Outcome outcome = target()->mapShared(&inner); !outcome.ok()) {
      return outcome;
    }
    *map = std::make_unique<NotedMap>(std::move(inner), path_, events_);
    return Outcome();
  }

 private:
  std::string path_;
  std::vector<DiskEvent>* events_;
};

// Stores the pieces of map store `event` that fall in pages `only` (all of
// them when `only` is null).
void store(std::map<std::string, std::string>& files, const DiskEvent& event,
           const std::set<uint64_t>* only) {
  std::string& file = files[event.path];
  for (const auto& [offset, bytes] : event.pieces) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint64_t at = offset + i;
      if (only != nullptr && only->count(at / kDiskPageSize) == 0) continue;
      // A store through a map does not lengthen the file, so bytes past its present end are
      // dropped.
      if (at < file.size()) file[at] = bytes[i];
    }
  }
}

// The new content renamed into place: the file it was made as is gone.
void rename(std::map<std::string, std::string>& files, const DiskEvent& event) {
  files.erase(event.from);
  files[event.path] = event.bytes;
}

// The same, after a power cut: the name carries what of the file had been
// flushed before it was renamed, which may be nothing.
void renameFlushed(std::map<std::string, std::string>& files,
                   const DiskEvent& event) {
  const auto made = files.find(event.from);
  std::string flushed = made != files.end() ? made->second : std::string();
  files.erase(event.from);
  files[event.path] = std::move(flushed);
}

void shorten(std::map<std::string, std::string>& files,
             const DiskEvent& event) {
  std::string& file = files[event.path];
  if (file.size() > event.offset)
    file.resize(static_cast<size_t>(event.offset));
}

void apply(std::map<std::string, std::string>& files, const DiskEvent& event,
           size_t length) {
  std::string& file = files[event.path];
  // A write past the end fills the gap with zeros: 5 bytes at offset 20 of a 10-byte file make it
  // 25 long, with zeros at 10 to 19.
  if (file.size() < event.offset + length) file.resize(event.offset + length);
  std::copy_n(event.bytes.begin(), length,
              file.begin() + static_cast<ptrdiff_t>(event.offset));
}

}  // namespace

Outcome FaultEnv::openExisting(const std::string& hostPath,
                               std::unique_ptr<HostFile>* file) {
  std::unique_ptr<HostFile> opened;
  const Outcome outcome = memory_.openExisting(hostPath, &opened);
  if (outcome.ok()) {
    *file = std::make_unique<NotedFile>(std::move(opened), hostPath, &events);
  }
  return outcome;
}

Outcome FaultEnv::createNewFile(const std::string& hostPath,
                                const std::string* like,
                                std::unique_ptr<HostFile>* file) {
  std::unique_ptr<HostFile> made;
  const Outcome outcome = memory_.createNewFile(hostPath, like, &made);
  if (outcome.ok()) {
    *file = std::make_unique<NotedFile>(std::move(made), hostPath, &events);
  }
  return outcome;
}

Outcome FaultEnv::renameFile(const std::string& from, const std::string& to,
                             bool replaceExisting, bool* refused) {
  // The content is copied into the event before the rename, after which `from` no longer names it.
  const std::string* bytes = memory_.file(from);
  DiskEvent event{DiskEvent::kReplace, to, 0, bytes ? *bytes : "", {}, from};
  const Outcome outcome =
      memory_.renameFile(from, to, replaceExisting, refused);
  if (outcome.ok()) events.push_back(std::move(event));
  return outcome;
}

void FaultEnv::syncFolder(const std::string& hostPath) {
  events.push_back({DiskEvent::kFolderSync, hostPath, 0, "", {}, ""});
  memory_.syncFolder(hostPath);
}

Outcome FaultEnv::removeFile(const std::string& hostPath) {
  const Outcome outcome = memory_.removeFile(hostPath);
  // The host flushes nothing after a removal: it may come back.
  events.push_back({DiskEvent::kRemove, hostPath, 0, "", {}, ""});
  return outcome;
}

// Gives, in ascending order and without repeats, the pages of `path` stored through a map and not
// flushed since, as of the first `count` events. Plain writes do not count. diskAfterPowerCut()
// takes a choice of such pages as `keptPages`.
std::vector<uint64_t> unflushedMappedPages(const std::vector<DiskEvent>& events,
                                           size_t count,
                                           const std::string& path) {
  std::set<uint64_t> pages;
  for (size_t i = 0; i < count; ++i) {
    const DiskEvent& event = events[i];
    if (event.path != path) continue;
    if (event.kind == DiskEvent::kSync) pages.clear();
    if (event.kind != DiskEvent::kMapStore) continue;
    for (const auto& [offset, bytes] : event.pieces) {
      for (uint64_t page = offset / kDiskPageSize;
           page <= (offset + bytes.size() - 1) / kDiskPageSize; ++page) {
        pages.insert(page);
      }
    }
  }
  return std::vector<uint64_t>(pages.begin(), pages.end());
}

// `files` is the disk before the first event, and `count`, at most events.size(), says how many
// events came before the cut. `edge` matters only to kLastWriteTorn, `path` and `keptPages` only
// to kSomePagesKept.
std::map<std::string, std::string> diskAfterPowerCut(
    const std::map<std::string, std::string>& files,
    const std::vector<DiskEvent>& events, size_t count, PowerCut cut,
    size_t edge, const std::string& path, const std::set<uint64_t>& keptPages) {
  std::map<std::string, std::string> disk = files;
  if (cut == PowerCut::kUnflushedKept) {
    for (size_t i = 0; i < count; ++i) {
      const DiskEvent& event = events[i];
      if (event.kind == DiskEvent::kWrite)
        apply(disk, event, event.bytes.size());
      if (event.kind == DiskEvent::kMapStore) store(disk, event, nullptr);
      if (event.kind == DiskEvent::kReplace) rename(disk, event);
      if (event.kind == DiskEvent::kRemove) disk.erase(event.path);
      if (event.kind == DiskEvent::kTruncate) shorten(disk, event);
    }
    return disk;
  }
  // Which writes and renames a later flush made durable.
  std::vector<bool> durable(count, false);
  // Content needs a later flush of the same file, a name a later flush of its folder, both before
  // the cut. Take write, file sync, replace, folder sync: with `count` 3 the write is durable but
  // the rename is not, so the old file keeps its name beside the new content; with 4 the new
  // content has taken its place.
  for (size_t i = 0; i < count; ++i) {
    const DiskEvent& event = events[i];
    for (size_t j = i + 1; j < count && !durable[i]; ++j) {
      const DiskEvent& later = events[j];
      if ((event.kind == DiskEvent::kWrite ||
           event.kind == DiskEvent::kMapStore ||
           event.kind == DiskEvent::kTruncate) &&
          later.kind == DiskEvent::kSync && later.path == event.path) {
        durable[i] = true;
      }
      if ((event.kind == DiskEvent::kReplace ||
           event.kind == DiskEvent::kRemove) &&
          later.kind == DiskEvent::kFolderSync &&
          later.path == hostParentDirectory(event.path)) {
        durable[i] = true;
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const DiskEvent& event = events[i];
    if (event.kind == DiskEvent::kWrite && durable[i]) {
      apply(disk, event, event.bytes.size());
    }
    if (event.kind == DiskEvent::kMapStore) {
      if (durable[i]) {
        store(disk, event, nullptr);
      } else if (cut == PowerCut::kSomePagesKept && event.path == path) {
        store(disk, event, &keptPages);
      }
    }
    if (event.kind == DiskEvent::kReplace && durable[i]) {
      // Uses the content replayed so far, not the event's own bytes: a flushed folder makes the
      // name durable, but not content that was never flushed.
      renameFlushed(disk, event);
    }
    if (event.kind == DiskEvent::kRemove && durable[i]) disk.erase(event.path);
    if (event.kind == DiskEvent::kTruncate && durable[i]) shorten(disk, event);
  }
  if (cut == PowerCut::kLastWriteTorn && count > 0 &&
      events[count - 1].kind == DiskEvent::kWrite && !durable[count - 1]) {
    const DiskEvent& last = events[count - 1];
    // Only the part of the write before a page border reaches the disk, `edge` 0 being the first
    // border after its start. With 4096-byte pages, a write of 10000 bytes at 5000 keeps 3192
    // bytes for `edge` 0 (up to 8192) and 7288 for 1; for 2 the border, 16384, lies past the end
    // and none of it is kept.
    const uint64_t at = pageStart(last.offset) + kDiskPageSize * (1 + edge);
    if (at < last.offset + last.bytes.size()) {
      apply(disk, last, static_cast<size_t>(at - last.offset));
    }
  }
  return disk;
}

}  // namespace bbs::testing
