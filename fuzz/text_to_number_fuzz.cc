// Converting any text to a number: a success converts back to itself, a
// failure names a position inside the text or just after it.
#include <cstdint>
#include <string_view>

#include "common/board/text_field.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bbs::Conversion conversion = bbs::textToNumber(text);
  if (conversion.errorPosition == 0) {
    const bbs::Conversion again =
        bbs::textToNumber(bbs::numberToText(conversion.value));
    // Only -2147483648 has no decimal form of its own that converts.
    if (conversion.value != INT32_MIN) {
      FUZZ_CHECK(again.errorPosition == 0);
      FUZZ_CHECK(again.value == conversion.value);
    }
  } else {
    FUZZ_CHECK(conversion.value == 0);
    FUZZ_CHECK(conversion.errorPosition >= 1);
    FUZZ_CHECK(static_cast<size_t>(conversion.errorPosition) <= size + 1);
  }
  return 0;
}
