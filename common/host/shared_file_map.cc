// The map every host file has when its host cannot map it: each range
// stored is written with one call of exactly its bytes.
#include <algorithm>
#include <memory>

#include "common/host/env.h"

namespace bbs {

namespace {

class WrittenMap : public SharedFileMap {
 public:
  explicit WrittenMap(HostFile& file) : file_(file) {}

  Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
               uint8_t* out) override {
    if (ranges.empty()) return Outcome();
    // One read from the first range to the last.
    const size_t begin = ranges.front().begin, end = ranges.back().end;
    if (begin >= end) return Outcome();
    size_t got = 0;
    if (Outcome outcome =
            file_.readAt(offset + begin, end - begin, out + begin, &got);
        !outcome.ok()) {
      return outcome;
    }
    return got == end - begin ? Outcome() : Outcome::Stop(kReadPastEnd, "");
  }

  Outcome write(uint64_t offset, const uint8_t* bytes,
                std::span<const ByteRange> ranges) override {
    // A file shortened by another program is not lengthened again: the
    // last byte to be stored must still be there.
    size_t end = 0;
    for (const ByteRange& range : ranges) {
      if (range.begin < range.end) end = std::max(end, range.end);
    }
    if (end == 0) return Outcome();
    uint8_t last = 0;
    size_t got = 0;
    if (Outcome outcome = file_.readAt(offset + end - 1, 1, &last, &got);
        !outcome.ok()) {
      return outcome;
    }
    if (got != 1) return Outcome::Stop(kReadPastEnd, "");
    for (const ByteRange& range : ranges) {
      if (range.begin >= range.end) continue;
      if (Outcome outcome =
              file_.writeAt(offset + range.begin, bytes + range.begin,
                            range.end - range.begin);
          !outcome.ok()) {
        return outcome;
      }
    }
    return Outcome();
  }

  Outcome sync() override { return file_.sync(); }

 private:
  HostFile& file_;
};

}  // namespace

Outcome HostFile::mapShared(std::unique_ptr<SharedFileMap>* map) {
  *map = std::make_unique<WrittenMap>(*this);
  return Outcome();
}

}  // namespace bbs
