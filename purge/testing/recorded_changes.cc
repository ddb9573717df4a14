/*
 * Replays recorded disk events in order against a running copy of the file, reporting each byte
 * that really changes together with the latest flushed output. Writes must stay within the
 * original length, since the copy never grows.
 */
#include "purge/testing/recorded_changes.h"

namespace purge::testing {

using bbs::testing::DiskEvent;

void forEachRecordedChange(
    const bbs::testing::FaultEnv& env, const std::string& path,
    std::string original,
    const std::function<void(size_t offset, const std::string& flushed)>&
        changed) {
  std::string flushed;
  const auto store = [&](uint64_t offset, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t at = static_cast<size_t>(offset) + i;
      if (original[at] == bytes[i]) continue;
      changed(at, flushed);
      original[at] = bytes[i];
    }
  };
  for (const DiskEvent& event : env.events) {
    // Taken before the path check, so a flush counts whatever path its event has.
    if (event.kind == DiskEvent::kOutputFlush) flushed = event.bytes;
    if (event.path != path) continue;
    if (event.kind == DiskEvent::kWrite) store(event.offset, event.bytes);
    if (event.kind == DiskEvent::kMapStore) {
      for (const auto& [offset, bytes] : event.pieces) store(offset, bytes);
    }
  }
}

}  // namespace purge::testing
