// A host that notes every change to the disk, wrapped around an in-memory
// one, for power-cut tests: every write and flush of a file opened in place,
// every new content put in place (and the flush of its folder), and every
// flush of standard output. From that record it builds the disk a power cut
// at any moment would leave.
#ifndef BBSDATA_TESTING_FAULT_ENV_H_
#define BBSDATA_TESTING_FAULT_ENV_H_

#include <map>
#include <string>
#include <vector>

#include "common/host/testing/memory_env.h"

namespace bbs::testing {

struct DiskEvent {
  enum Kind {
    kWrite,        // `bytes` at `offset` of file `path`, not yet flushed
    kSync,         // file `path` flushed
    kReplace,      // `bytes` put in place of file `path` (a rename)
    kFolderSync,   // the folder of `path` flushed: renames in it are durable
    kOutputFlush,  // standard output flushed: `bytes` is all of it so far
  };
  Kind kind;
  std::string path;
  uint64_t offset = 0;
  std::string bytes;
};

// How a power cut treats what was not flushed.
enum class PowerCut {
  kUnflushedLost,  // every write and rename not yet flushed is lost
  kUnflushedKept,  // everything reached the disk
  kLastWriteTorn,  // as kUnflushedLost, but the last write before the cut
                   // reached the disk up to a 4 KB edge of the file
};

class FaultEnv : public MemoryEnv {
 public:
  using MemoryEnv::MemoryEnv;

  std::vector<DiskEvent> events;

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override;
  Outcome openForReading(const std::string& hostPath,
                         std::unique_ptr<HostFile>* file) override {
    return openExisting(hostPath, file);
  }
  Outcome prepareReplacement(
      const std::string& hostPath, std::string_view contents,
      std::unique_ptr<PendingReplacement>* pending) override;
  void flushOutput() override {
    events.push_back({DiskEvent::kOutputFlush, "", 0, output});
  }
};

// The files the disk holds after a power cut that came after the first
// `count` of `events`, starting from `files` (path to bytes). For
// kLastWriteTorn, `edge` chooses the 4 KB edge within the last write (0 is
// the first edge after its start); a last event that is no write, or an
// edge past its end, gives the kUnflushedLost disk.
std::map<std::string, std::string> diskAfterPowerCut(
    const std::map<std::string, std::string>& files,
    const std::vector<DiskEvent>& events, size_t count, PowerCut cut,
    size_t edge = 0);

}  // namespace bbs::testing

#endif  // BBSDATA_TESTING_FAULT_ENV_H_
