// The host services that behave alike on every platform.
#include "common/host/env.h"

#include <gtest/gtest.h>

#include "common/host/file_replacement.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::directoryNames;
using testing::readFile;
using testing::writeFile;

// Exercises file replacement and access at offsets on real files in a scratch directory, through
// the shared host from Env::Default(). A replacement is prepared first and changes its target only
// on commit(), so the tests read the target at each stage and list the directory to catch leftover
// working files. Failures are compared as board error numbers, not host codes.
TEST(EnvTest, ReplacementPutsTheNewContentInPlace) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  writeFile(path, "old");
  std::unique_ptr<PendingReplacement> pending;
  ASSERT_TRUE(
      prepareFileReplacement(*Env::Default(), path, "new content", &pending)
          .ok());
  EXPECT_EQ(readFile(path), "old");
  ASSERT_TRUE(pending->commit().ok());
  EXPECT_EQ(readFile(path), "new content");
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

TEST(EnvTest, DiscardedReplacementLeavesNothingBehind) {
  testing::ScratchDirectory board;
  const std::string path = board / "STATUS.DAT";
  writeFile(path, "old");
  {
    // Leaving this block destroys the replacement uncommitted, so the checks below see the state
    // after its cleanup.
    std::unique_ptr<PendingReplacement> pending;
    ASSERT_TRUE(
        prepareFileReplacement(*Env::Default(), path, "new", &pending).ok());
  }
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"STATUS.DAT"});
}

TEST(EnvTest, OpenAndCreateErrorsMapToBoardNumbers) {
  testing::ScratchDirectory board;
  std::unique_ptr<HostFile> file;
  Env& env = *Env::Default();
  EXPECT_EQ(env.openExisting(board / "USER.LST", &file).errorNumber(), 2);
  // A folder exists but cannot be opened as a file, hence 5 rather than 2.
  EXPECT_EQ(env.openExisting(board.path(), &file).errorNumber(), 5);
  std::unique_ptr<PendingReplacement> pending;
  EXPECT_EQ(
      prepareFileReplacement(env, board.path(), "x", &pending).errorNumber(),
      5);
  // The folder GONE is missing, not just the file, which gives 3.
  EXPECT_EQ(prepareFileReplacement(env, board / "GONE/NAMES.LST", "x", &pending)
                .errorNumber(),
            3);
}

TEST(EnvTest, ReadsAndWritesAtOffsets) {
  testing::ScratchDirectory board;
  writeFile(board / "USER.LST", "0123456789");
  std::unique_ptr<HostFile> file;
  ASSERT_TRUE(Env::Default()->openExisting(board / "USER.LST", &file).ok());
  EXPECT_EQ(file->size(), 10u);
  uint8_t bytes[8];
  size_t got = 0;
  // Only 4 of the 8 bytes asked for exist from offset 6; a short read still succeeds, and got
  // holds 4.
  ASSERT_TRUE(file->readAt(6, 8, bytes, &got).ok());
  EXPECT_EQ(std::string(bytes, bytes + got), "6789");
  // Overwrites offsets 8 and 9 and adds one byte: 8 + 3 = 11.
  ASSERT_TRUE(
      file->writeAt(8, reinterpret_cast<const uint8_t*>("AB!"), 3).ok());
  EXPECT_EQ(file->size(), 11u);
  file.reset();
  EXPECT_EQ(readFile(board / "USER.LST"), "01234567AB!");
}

}  // namespace
}  // namespace bbs
