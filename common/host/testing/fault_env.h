// A host that notes every change to the disk, wrapped around an in-memory
// one, for power-cut tests: every write, cut and flush of a file opened or
// made, every store through a shared map of one, every rename of new
// content into place and every flush of a folder, every file removed, and
// every flush of its terminal's standard output. From that record it builds
// the disk a power cut at any moment would leave.
#ifndef COMMON_HOST_TESTING_FAULT_ENV_H_
#define COMMON_HOST_TESTING_FAULT_ENV_H_

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/host/disk_pages.h"
#include "common/host/env_wrapper.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"

namespace bbs::testing {

struct DiskEvent {
  enum Kind {
    kWrite,        // `bytes` at `offset` of file `path`, not yet flushed
    kSync,         // file `path` flushed
    kReplace,      // file `from`, holding `bytes`, renamed to `path`; a
                   // power cut leaves the name only what of `from` had
                   // been flushed
    kFolderSync,   // folder `path` flushed: renames and removals in it are
                   // durable
    kOutputFlush,  // standard output flushed: `bytes` is all of it so far
    kMapStore,     // `pieces` (offset, bytes) stored through a map of
                   // `path`, in that order, not yet flushed; until the
                   // file's next kSync any of the pages they touch may or
                   // may not be on the disk
    kRemove,       // file `path` removed; durable with a kFolderSync
    kTruncate,     // file `path` cut to `offset` bytes, not yet flushed
  };
  Kind kind;
  std::string path;
  uint64_t offset = 0;
  std::string bytes;
  std::vector<std::pair<uint64_t, std::string>> pieces;
  std::string from;
};

// How a power cut treats what was not flushed.
enum class PowerCut {
  kUnflushedLost,  // every write and rename not yet flushed is lost
  kUnflushedKept,  // everything reached the disk
  kLastWriteTorn,  // as kUnflushedLost, but the last write before the cut
                   // reached the disk up to a 4 KB edge of the file
  kSomePagesKept,  // as kUnflushedLost, but of the pages stored to through
                   // a map and not flushed, those listed reached the disk,
                   // each whole as it stood at the cut
};

// Standard output that notes each of its flushes among a FaultEnv's disk
// events, so that a test sees what the report had said at each change.
class FaultTerminal : public MemoryTerminal {
 public:
  explicit FaultTerminal(std::vector<DiskEvent>* events) : events_(events) {}
  void flushOutput() override {
    events_->push_back({DiskEvent::kOutputFlush, "", 0, output, {}, ""});
  }

 private:
  std::vector<DiskEvent>* events_;
};

class FaultEnv : public EnvWrapper {
 public:
  // A host over a new in-memory one whose board directory is
  // `boardDirectory`.
  explicit FaultEnv(std::string boardDirectory)
      : EnvWrapper(&memory_), memory_(std::move(boardDirectory)) {}
  FaultEnv(const FaultEnv&) = delete;
  FaultEnv& operator=(const FaultEnv&) = delete;

  // The in-memory host underneath, to set up files and read them back.
  MemoryEnv& memory() { return memory_; }
  const MemoryEnv& memory() const { return memory_; }

  std::vector<DiskEvent> events;
  // The run's standard output, its flushes noted among `events`.
  FaultTerminal terminal{&events};

  // Files opened and made note their writes, cuts and flushes.
  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override;
  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override;
  // A rename is noted with the bytes the renamed file holds.
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override;
  void syncFolder(const std::string& hostPath) override;
  Outcome removeFile(const std::string& hostPath) override;

 private:
  MemoryEnv memory_;
};

// The files the disk holds after a power cut that came after the first
// `count` of `events`, starting from `files` (path to bytes). For
// kLastWriteTorn, `edge` chooses the 4 KB edge within the last write (0 is
// the first edge after its start); a last event that is no write, or an
// edge past its end, gives the kUnflushedLost disk. For kSomePagesKept,
// `keptPages` lists the pages kept (page numbers of file `path`).
std::map<std::string, std::string> diskAfterPowerCut(
    const std::map<std::string, std::string>& files,
    const std::vector<DiskEvent>& events, size_t count, PowerCut cut,
    size_t edge = 0, const std::string& path = "",
    const std::set<uint64_t>& keptPages = {});

// The pages of file `path` stored to through a map in the first `count`
// of `events` and not flushed since, in ascending order.
std::vector<uint64_t> unflushedMappedPages(const std::vector<DiskEvent>& events,
                                           size_t count,
                                           const std::string& path);

}  // namespace bbs::testing

#endif  // COMMON_HOST_TESTING_FAULT_ENV_H_
