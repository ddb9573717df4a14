// Marker stripping and centring of any text from STATUS.DAT.
#include <cstdint>
#include <string_view>

#include "bulletin/text_shaping.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = bulletin::stripMarkers(text);
  FUZZ_CHECK(stripped.size() <= 80);
  FUZZ_CHECK(stripped.find('^') == std::string::npos);
  FUZZ_CHECK(stripped.find('\x03') == std::string::npos);
  const std::string centred = bulletin::centreText(stripped);
  FUZZ_CHECK(centred.size() <= 80);
  // Centring may only add characters in front, so the tail as long as the stripped text must equal
  // it. When stripping leaves nothing, the tail is empty and matches whatever the padding.
  FUZZ_CHECK(centred.substr(centred.size() - stripped.size()) == stripped);
  return 0;
}
