/*
 * Checks the answers for folders of a scratch directory given together, with /proc among them
 * where "/" is an absolute path.
 */
#include "common/host/file_systems.h"

#include <gtest/gtest.h>

#include "common/host/host_path.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

TEST(FileSystemsTest, EachFileSystemIsFirstOnce) {
  testing::ScratchDirectory root;
  testing::makeDirectories(root / "c");
  testing::makeDirectories(root / "d/deeper");
  testing::FakeEnv env(root / "c");
  std::vector<std::string> folders = {root / "c", root / "d/deeper",
                                      root / "nowhere", root / "c"};
  // c comes first, d/deeper shares its file system, nowhere has no real path and so counts as its
  // own, and c given again is no longer first.
  std::vector<bool> expected = {true, false, true, false};
  if (isAbsoluteHostPath("/")) {
    // The kernel's own file system is another one, however often given.
    folders.insert(folders.begin() + 1, {"/proc", "/proc/self"});
    expected.insert(expected.begin() + 1, {true, false});
  }
  EXPECT_EQ(firstOnTheirFileSystems(env, folders), expected);
}

}  // namespace
}  // namespace bbs
