#include "common/host/shared_file_map_posix.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace bbs {

namespace {

// Where a bus error during a guarded access goes: set only while one runs.
// The programs are single-threaded.
sigjmp_buf* volatile guardedAccess = nullptr;

void onBusError(int) {
  if (guardedAccess != nullptr) siglongjmp(*guardedAccess, 1);
  // Not ours: the default action, when the access is tried again.
  ::signal(SIGBUS, SIG_DFL);
}

// A copy between the map and the program's memory.
struct Copy {
  uint8_t* to;
  const uint8_t* from;
  size_t length;
};

// Makes `copies` in order, and says false instead when a page of the map
// cannot be had: the file was shortened under it, or the disk refused the
// page. memcpy is async-signal-safe and keeps no state, so leaving it by
// the bus error's jump is sound.
bool guardedCopies(const Copy* copies, size_t count) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    guardedAccess = nullptr;
    return false;
  }
  guardedAccess = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(copies[i].to, copies[i].from, copies[i].length);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guardedAccess = nullptr;
  return true;
}

class PosixSharedMap : public SharedFileMap {
 public:
  PosixSharedMap(int descriptor, uint8_t* bytes, size_t length,
                 const struct sigaction& previous)
      : descriptor_(descriptor),
        bytes_(bytes),
        length_(length),
        previous_(previous) {}
  ~PosixSharedMap() override {
    ::munmap(bytes_, length_);
    ::sigaction(SIGBUS, &previous_, nullptr);
  }

  Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
               uint8_t* out) override {
    return copyRanges(offset, ranges, out, bytes_ + offset);
  }

  Outcome write(uint64_t offset, const uint8_t* bytes,
                std::span<const ByteRange> ranges) override {
    return copyRanges(offset, ranges, bytes_ + offset, bytes);
  }

  void willChange(uint64_t offset, size_t length) override {
    if (!holds(offset, length) || length == 0) return;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t begin = offset / page * page;
    const uint64_t end = (offset + length + page - 1) / page * page;
    // Each page made writable in one step: otherwise reading a record
    // faults its page in read-only, and the first store faults again. The
    // pages count as changed (their own bytes go to the disk again, which
    // undoes nobody's write: the page cache holds everybody's). A host
    // without this, or a file shortened meanwhile, says no, and the pages
    // come in on use as before, the guard catching what is gone.
    ::madvise(bytes_ + begin, static_cast<size_t>(end - begin),
              MADV_POPULATE_WRITE);
  }

  void release(uint64_t offset, size_t length) override {
    if (!holds(offset, length)) return;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t begin = offset / page * page;
    const uint64_t end = (offset + length) / page * page;
    if (end <= begin) return;
    const auto pages = static_cast<size_t>(end - begin);
    // Dropping the pages from this program keeps their dirty state in the
    // page cache, so the msync of the whole map still flushes them.
    ::madvise(bytes_ + begin, pages, MADV_DONTNEED);
  }

  void startSync(uint64_t offset, size_t length) override {
    if (!holds(offset, length) || length == 0) return;
    // Only starts the writes: a failure shows in the sync() that follows.
    ::sync_file_range(descriptor_, static_cast<off_t>(offset),
                      static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
  }

  Outcome sync() override {
    if (::msync(bytes_, length_, MS_SYNC) != 0 || ::fsync(descriptor_) != 0) {
      return Outcome::Stop(kWriteFailed, "");
    }
    return Outcome();
  }

 private:
  // Copies made under one guard: the ranges of a record.
  static constexpr size_t kAtOnce = 32;

  // Copies `ranges` of the stretch at `offset` from `from` to `to` (one of
  // them the map's bytes there), a few at a time under one guard.
  Outcome copyRanges(uint64_t offset, std::span<const ByteRange> ranges,
                     uint8_t* to, const uint8_t* from) {
    Copy copies[kAtOnce];
    size_t count = 0;
    for (const ByteRange& range : ranges) {
      if (range.begin >= range.end) continue;
      const size_t length = range.end - range.begin;
      if (!holds(offset + range.begin, length)) {
        return Outcome::Stop(kReadPastEnd, "");
      }
      copies[count++] = {to + range.begin, from + range.begin, length};
      if (count == kAtOnce) {
        if (!guardedCopies(copies, count)) return pageRefused();
        count = 0;
      }
    }
    if (!guardedCopies(copies, count)) return pageRefused();
    return Outcome();
  }

  bool holds(uint64_t offset, size_t length) const {
    return offset <= length_ && length <= length_ - offset;
  }
  // A bus error: the file is now shorter than the page, or the disk
  // could not give or take it.
  Outcome pageRefused() const {
    struct stat now {};
    if (::fstat(descriptor_, &now) == 0 &&
        static_cast<uint64_t>(now.st_size) < length_) {
      return Outcome::Stop(kReadPastEnd, "");
    }
    return Outcome::Stop(kWriteFailed, "");
  }

  const int descriptor_;
  uint8_t* const bytes_;
  const size_t length_;
  const struct sigaction previous_;
};

}  // namespace

Outcome mapFileShared(int descriptor, std::unique_ptr<SharedFileMap>* map) {
  struct stat file {};
  if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode) ||
      file.st_size <= 0) {
    return Outcome::Stop(kAccessDenied, "");
  }
  const auto length = static_cast<size_t>(file.st_size);
  // No MAP_POPULATE: on a shared writable map it would fault every page in
  // for writing and so dirty the whole file.
  void* bytes = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED,
                       descriptor, 0);
  if (bytes == MAP_FAILED) return Outcome::Stop(kAccessDenied, "");
  struct sigaction guard {};
  guard.sa_handler = onBusError;
  ::sigemptyset(&guard.sa_mask);
  // The handler leaves by a jump that restores no signal mask, so SIGBUS
  // must not be blocked while it runs.
  guard.sa_flags = SA_NODEFER;
  struct sigaction previous {};
  if (::sigaction(SIGBUS, &guard, &previous) != 0) {
    ::munmap(bytes, length);
    return Outcome::Stop(kAccessDenied, "");
  }
  *map = std::make_unique<PosixSharedMap>(
      descriptor, static_cast<uint8_t*>(bytes), length, previous);
  return Outcome();
}

}  // namespace bbs
