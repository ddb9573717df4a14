// Decoding a user record from any 893 bytes, working out its elapsed
// figure, and blanking it as kill mode does.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "purge/last_on.h"
#include "purge/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  purge::UserRecord user;
  std::copy_n(data, std::min(size, user.bytes.size()), user.bytes.begin());
  const purge::UserRecord before = user;
  FUZZ_CHECK(user.name().size() <= 36);
  FUZZ_CHECK(user.lastOnDate().size() <= 8);
  const int32_t elapsed =
      purge::elapsedFigure(bbs::Date{2026, 12, 22}, user.lastOnDate());
  // At most 80 years of 365 days and 12 months of 30 days either way.
  FUZZ_CHECK(elapsed > -40000 && elapsed < 40000);
  user.markDeleted();
  user.blankPersonalFields();
  FUZZ_CHECK(user.name() == " ");
  FUZZ_CHECK(user.deletedFlag() == 1);
  FUZZ_CHECK(user.lastOnDate() == before.lastOnDate());
  FUZZ_CHECK(user.exempt() == before.exempt());
  return 0;
}
