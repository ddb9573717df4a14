// A whole purge over any USER.LST bytes, on a board in memory: the run must
// end normally, change USER.LST only where a purge may (without -K, only
// qualifying users' deleted flags, whatever the records hold), leave a name
// index that holds SysOp and then every active user in name order, and
// leave every byte of the three files as the reference model does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/board/testing/board_bytes.h"
#include "common/board/text_field.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"
#include "fuzz/fuzz_check.h"
#include "purge/name_entry.h"
#include "purge/purge.h"
#include "purge/testing/purge_model.h"
#include "purge/testing/purge_records.h"
#include "purge/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string users(reinterpret_cast<const char*>(data), size);
  bbs::testing::MemoryEnv env("/board");
  bbs::testing::MemoryTerminal terminal;
  // An empty data directory: the board directory itself.
  env.writeFile(env.pathOf("STATUS.DAT"),
                bbs::testing::rawStatus({.patternStep = 0}));
  env.writeFile(env.pathOf("USER.LST"), users);
  env.writeFile(env.pathOf("NAMES.LST"), "old index");
  env.date = {2026, 12, 22};
  const bool killMode = size > 0 && (data[0] & 1) != 0;
  const int exitStatus =
      purge::runPurge(killMode ? std::vector<std::string>{"160", "-K"}
                               : std::vector<std::string>{"160"},
                      env, terminal);
  FUZZ_CHECK(exitStatus == 0);

  const std::string after = *env.file(env.pathOf("USER.LST"));
  FUZZ_CHECK(after.size() == users.size());
  size_t active = 0;
  // Past the first difference (records unchanged are compared at once).
  size_t first = 0;
  while (first < after.size() &&
         std::memcmp(after.data() + first, users.data() + first,
                     std::min(purge::kUserRecordSize, after.size() - first)) ==
             0) {
    first += purge::kUserRecordSize;
  }
  for (size_t offset = first; offset < after.size(); ++offset) {
    const size_t record = offset / purge::kUserRecordSize;
    const size_t at = offset % purge::kUserRecordSize;
    const bool whole = (record + 1) * purge::kUserRecordSize <= after.size();
    if (after[offset] == users[offset]) continue;
    // Only whole user records change, at the flag and, killing, the texts.
    FUZZ_CHECK(whole && record >= 1);
    FUZZ_CHECK(purge::testing::purgeMayChange(at, killMode));
  }
  const size_t count = after.size() / purge::kUserRecordSize;
  for (size_t record = 1; record < count; ++record) {
    if (after[record * purge::kUserRecordSize +
              purge::UserRecord::kDeletedFlagOffset] == 0) {
      ++active;
    }
  }

  const std::string names = *env.file(env.pathOf("NAMES.LST"));
  if (names != "old index") {
    FUZZ_CHECK(names.size() == (active + 1) * purge::kNameEntrySize);
    const auto entry = [&names](size_t i) {
      return purge::decodeNameEntry(reinterpret_cast<const uint8_t*>(
          names.data() + i * purge::kNameEntrySize));
    };
    FUZZ_CHECK(entry(0) == (purge::NameEntry{"SysOp", 0}));
    // The count in STATUS.DAT agrees with the index.
    const std::string& status = *env.file(env.pathOf("STATUS.DAT"));
    FUZZ_CHECK(status.size() == 5666);
    FUZZ_CHECK(static_cast<size_t>(static_cast<uint8_t>(status[5415]) |
                                   static_cast<uint8_t>(status[5416]) << 8) ==
               active);
    for (size_t i = 2; i <= active; ++i) {
      FUZZ_CHECK(bbs::compareText(entry(i - 1).name, entry(i).name) <= 0);
    }
  }
  const purge::testing::ModelBoard expected = purge::testing::purgeModel(
      {users, "old index", bbs::testing::rawStatus({.patternStep = 0})},
      {env.date, 160, killMode});
  FUZZ_CHECK(after == expected.users);
  FUZZ_CHECK(names == *expected.names);
  FUZZ_CHECK(*env.file(env.pathOf("STATUS.DAT")) == expected.status);
  return 0;
}
