// Decoding a name entry from any 39 bytes and encoding it again.
#include <algorithm>
#include <array>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "purge/name_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, purge::kNameEntrySize> bytes{};
  // Longer input is cut to one entry and shorter input is followed by zeros, so any size will do.
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  const purge::NameEntry entry = purge::decodeNameEntry(bytes.data());
  FUZZ_CHECK(entry.name.size() <= 36);
  std::array<uint8_t, purge::kNameEntrySize> again{};
  purge::encodeNameEntry(entry, again.data());
  // Compares decoded entries, not bytes, so the encoding may differ from the input if it means the
  // same.
  FUZZ_CHECK(purge::decodeNameEntry(again.data()) == entry);
  return 0;
}
