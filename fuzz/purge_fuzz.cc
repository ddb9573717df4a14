// A whole purge over any USER.LST bytes, in a temporary board: the run must
// end normally, change USER.LST only where a purge may, and leave a name
// index that holds SysOp and then every active user in name order.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/testing/board_testing.h"
#include "common/text_field.h"
#include "fuzz/fuzz_check.h"
#include "purge/name_index.h"
#include "purge/purge.h"
#include "purge/user_record.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string& board() {
  static const bbs::testing::ScratchDirectory directory;
  return directory.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string users(reinterpret_cast<const char*>(data), size);
  std::string status(5666, '\0');
  writeAll(board() + "/STATUS.DAT", status);  // data directory: here
  writeAll(board() + "/USER.LST", users);
  writeAll(board() + "/NAMES.LST", "old index");

  bbs::testing::FakeEnv env(board());
  env.date = {2026, 12, 22};
  const bool killMode = size > 0 && (data[0] & 1) != 0;
  const int exitStatus =
      purge::runPurge(killMode ? std::vector<std::string>{"160", "-K"}
                               : std::vector<std::string>{"160"},
                      env);
  FUZZ_CHECK(exitStatus == 0);

  const std::string after = readAll(board() + "/USER.LST");
  FUZZ_CHECK(after.size() == users.size());
  size_t active = 0;
  for (size_t offset = 0; offset < after.size(); ++offset) {
    const size_t record = offset / purge::kUserRecordSize;
    const size_t at = offset % purge::kUserRecordSize;
    const bool whole = (record + 1) * purge::kUserRecordSize <= after.size();
    if (after[offset] == users[offset]) continue;
    // Only whole user records change, at the flag and, killing, the texts.
    FUZZ_CHECK(whole && record >= 1);
    bool allowed = at == 366 || (killMode && (at == 778 || at == 779));
    for (size_t text :
         {0, 37, 74, 95, 108, 139, 170, 201, 212, 243, 284, 325}) {
      allowed = allowed || (killMode && (at == text || at == text + 1));
    }
    FUZZ_CHECK(allowed);
  }
  const size_t count = after.size() / purge::kUserRecordSize;
  for (size_t record = 1; record < count; ++record) {
    if (after[record * purge::kUserRecordSize + 366] == 0) ++active;
  }

  const std::string names = readAll(board() + "/NAMES.LST");
  if (names != "old index") {
    FUZZ_CHECK(names.size() == (active + 1) * purge::kNameEntrySize);
    const auto entry = [&names](size_t i) {
      return purge::decodeNameEntry(reinterpret_cast<const uint8_t*>(
          names.data() + i * purge::kNameEntrySize));
    };
    FUZZ_CHECK(entry(0) == (purge::NameEntry{"SysOp", 0}));
    for (size_t i = 2; i <= active; ++i) {
      FUZZ_CHECK(bbs::compareText(entry(i - 1).name, entry(i).name) <= 0);
    }
  }
  return 0;
}
