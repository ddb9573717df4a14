/*
 * Runs FolderListings over a host in memory, with a counting wrapper between the two, so that the
 * tests see both what a listing returns and how often the host was asked for it. One test follows
 * a run's own changes through a kept listing and the retry after a failed reading; the other
 * passes the size limit and expects the host to be read each time.
 */
#include "common/host/folder_listings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/host/testing/memory_env.h"

namespace bbs {
namespace {

// A host that counts how often each folder is read.
class CountingEnv : public EnvWrapper {
 public:
  explicit CountingEnv(Env* target) : EnvWrapper(target) {}
  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override {
    // Counted before the call is passed on, so a reading that fails counts too; the two tries at
    // the missing folder rely on that to give 2.
    ++readings[hostPath];
    return EnvWrapper::forEachEntry(hostPath, visit);
  }
  std::map<std::string, int> readings;
};

TEST(FolderListingsTest, AFolderIsReadOnceAndKeepsTheRunsOwnChanges) {
  testing::MemoryEnv memory("/board");
  const std::string data = memory.pathOf("DATA");
  memory.makeDirectories(data);
  memory.writeFile(data + "/USER.LST", "u");
  memory.writeFile(data + "/NAMES.LST", "n");
  CountingEnv counting(&memory);
  FolderListings listings(&counting);
  const std::vector<std::string> before = {"USER.LST", "NAMES.LST"};
  EXPECT_EQ(listings.listDirectory(data), before);
  EXPECT_EQ(listings.listDirectory(data), before);

  // What the run itself does there is seen without reading it again.
  std::unique_ptr<HostFile> file;
  ASSERT_TRUE(listings.createNewFile(data + "/.NEW", nullptr, &file).ok());
  file.reset();
  bool refused = false;
  ASSERT_TRUE(
      listings.renameFile(data + "/.NEW", data + "/NAMES.LST", true, &refused)
          .ok());
  ASSERT_TRUE(listings.removeFile(data + "/USER.LST").ok());
  ASSERT_TRUE(
      listings.createNewFile(data + "/ERASING.LST", nullptr, &file).ok());
  // Creating .NEW appends it after USER.LST and NAMES.LST; the rename drops it and finds NAMES.LST
  // already listed; removing USER.LST leaves NAMES.LST alone, and ERASING.LST is appended. The
  // order expected here therefore comes from the kept copy, not from the host.
  EXPECT_EQ(listings.listDirectory(data),
            (std::vector<std::string>{"NAMES.LST", "ERASING.LST"}));
  EXPECT_EQ(counting.readings[data], 1);
  // A folder that cannot be read is asked again.
  EXPECT_FALSE(
      listings.forEachEntry(memory.pathOf("GONE"), [](std::string_view) {}));
  EXPECT_FALSE(
      listings.forEachEntry(memory.pathOf("GONE"), [](std::string_view) {}));
  EXPECT_EQ(counting.readings[memory.pathOf("GONE")], 2);
}

TEST(FolderListingsTest, AFolderTooLargeToKeepIsReadEachTimeWhole) {
  testing::MemoryEnv memory("/board");
  const std::string bulletins = memory.pathOf("BULL");
  memory.makeDirectories(bulletins);
  const std::string longName(250, 'x');
  // This gives 4194304 / 250 + 1 = 16778 names, whose 250 repeated letters alone come to 4194500
  // bytes, so the limit is passed without counting the digits or the 32 added for each name.
  const size_t count = FolderListings::kMostKeptBytes / 250 + 1;
  for (size_t i = 0; i < count; ++i) {
    memory.writeFile(bulletins + "/" + std::to_string(i) + longName, "");
  }
  CountingEnv counting(&memory);
  FolderListings listings(&counting);
  for (int reading = 0; reading < 2; ++reading) {
    size_t seen = 0;
    ASSERT_TRUE(
        listings.forEachEntry(bulletins, [&](std::string_view) { ++seen; }));
    // The full count is expected in both readings, though copying stops partway through the first.
    EXPECT_EQ(seen, count);
  }
  EXPECT_EQ(counting.readings[bulletins], 2);
}

}  // namespace
}  // namespace bbs
