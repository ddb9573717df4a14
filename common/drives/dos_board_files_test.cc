#include "common/drives/dos_board_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/board/testing/board_bytes.h"
#include "common/host/file_replacement.h"
#include "common/host/testing/memory_env.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::writeFile;

class DosBoardFilesTest : public ::testing::Test {
 protected:
  // The empty drive root makes `path` relative to the board directory. A failed open is only
  // recorded, so the caller goes on and may get null.
  std::unique_ptr<RecordFile> open(const std::string& path, size_t size) {
    std::unique_ptr<RecordFile> file;
    const Outcome outcome = openDosRecordFile(env, {}, path, size, &file);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    return file;
  }

  testing::ScratchDirectory board;
  // Built from `board`, so it must stay declared after it.
  testing::FakeEnv env{board.path()};
};

TEST_F(DosBoardFilesTest, OpenFailuresCarryTheBoardNumbersAndGiveNoFile) {
  testing::makeDirectories(board / "NAMES.LST");
  writeFile(board / "USER.LST", std::string(893, 'u'));
  struct Case {
    const char* path;
    int openError;    // openDosRecordFile
    int createError;  // found for a new file; 0 when it is
  };
  const Case cases[] = {
      {"NOSUCH\\USER.LST", 3, 3},
      {"MISSING.LST", 2, 0},
      {"NAMES.LST", 5, 5},
  };
  for (const Case& c : cases) {
    // A file from an earlier open stays as it was when an open fails.
    std::unique_ptr<RecordFile> file = open("USER.LST", 893);
    RecordFile* const earlier = file.get();
    const Outcome outcome = openDosRecordFile(env, {}, c.path, 39, &file);
    EXPECT_EQ(outcome.errorNumber(), c.openError) << c.path;
    EXPECT_EQ(outcome.location(), "open " + fileNameOf(c.path));
    EXPECT_EQ(file.get(), earlier);
    std::string created;
    EXPECT_EQ(resolveDosPath(env, {}, c.path, PathUse::kCreate, &created)
                  .errorNumber(),
              c.createError)
        << c.path;
    if (c.createError == 0) {
      EXPECT_FALSE(created.empty()) << c.path;
    }
  }
}

// Fills `next` with what a run killed after its new content was flushed
// beside NAMES.LST and BULLET5.ANS left, and gives the board's STATUS.DAT
// record, its bulletin directory with colour markers.
StatusRecord boardAfterAKilledRun(testing::MemoryEnv& next) {
  testing::MemoryEnv killed("/board");
  killed.makeDirectories(killed.pathOf("DATA"));
  killed.makeDirectories(killed.pathOf("BULL"));
  killed.writeFile(killed.pathOf("DATA/NAMES.LST"), "old names");
  killed.writeFile(killed.pathOf("BULL/BULLET5.ANS"), "old bulletin");
  std::unique_ptr<PendingReplacement> names;
  std::unique_ptr<PendingReplacement> bulletin;
  EXPECT_TRUE(prepareFileReplacement(killed, killed.pathOf("DATA/NAMES.LST"),
                                     "new names", &names)
                  .ok());
  EXPECT_TRUE(prepareFileReplacement(killed, killed.pathOf("BULL/BULLET5.ANS"),
                                     "new bulletin", &bulletin)
                  .ok());
  EXPECT_EQ(killed.listDirectory(killed.pathOf("DATA")).size(), 2u);
  EXPECT_EQ(killed.listDirectory(killed.pathOf("BULL")).size(), 2u);
  for (const char* folder : {"DATA", "BULL"}) {
    next.makeDirectories(next.pathOf(folder));
    for (const std::string& name :
         killed.listDirectory(killed.pathOf(folder))) {
      const std::string path = std::string(folder) + "/" + name;
      EXPECT_NE(killed.file(killed.pathOf(path)), nullptr) << path;
      next.writeFile(next.pathOf(path), *killed.file(killed.pathOf(path)));
    }
  }
  StatusRecord status;
  const std::string raw = testing::rawStatus(
      {.dataDirectory = "DATA\\", .bulletinDirectory = "^3BU^0LL\\"});
  std::memcpy(status.bytes.data(), raw.data(), status.bytes.size());
  return status;
}

// The board's next run, of either program, with the lock, removes what a
// killed one left, in the bulletin directory as the bulletin is written
// (its colour markers dropped).
TEST(BoardLeftoversTest, TheNextRunOnABoardRemovesWhatAKilledOneLeft) {
  testing::MemoryEnv next("/board");
  const StatusRecord status = boardAfterAKilledRun(next);
  ASSERT_FALSE(HasFailure());
  removeBoardLeftovers(next, DriveRoot{}, status);
  EXPECT_EQ(next.listDirectory(next.pathOf("DATA")),
            std::vector<std::string>{"NAMES.LST"});
  ASSERT_NE(next.file(next.pathOf("DATA/NAMES.LST")), nullptr);
  EXPECT_EQ(*next.file(next.pathOf("DATA/NAMES.LST")), "old names");
  EXPECT_EQ(next.listDirectory(next.pathOf("BULL")),
            std::vector<std::string>{"BULLET5.ANS"});
  ASSERT_NE(next.file(next.pathOf("BULL/BULLET5.ANS")), nullptr);
  EXPECT_EQ(*next.file(next.pathOf("BULL/BULLET5.ANS")), "old bulletin");
}

// Only a run that holds the lock alone clears: a preview, sharing it,
// touches nothing, nor does a run that found the board kept by another.
TEST(BoardLeftoversTest, OnlyTheExclusiveLockClearsWhatAKilledRunLeft) {
  testing::MemoryEnv next("/board");
  const StatusRecord status = boardAfterAKilledRun(next);
  ASSERT_FALSE(HasFailure());
  // The lock is taken on USER.LST.
  next.writeFile(next.pathOf("DATA/USER.LST"), std::string(893, 'u'));
  const auto files = [&] {
    return next.listDirectory(next.pathOf("DATA")).size() +
           next.listDirectory(next.pathOf("BULL")).size();
  };
  std::unique_ptr<BoardLock> preview;
  ASSERT_TRUE(lockBoardAndClearLeftovers(next, DriveRoot{}, status,
                                         LockMode::kShared, &preview)
                  .ok());
  EXPECT_NE(preview, nullptr);
  EXPECT_EQ(files(), 5u);
  std::unique_ptr<BoardLock> purge;
  const Outcome busy = lockBoardAndClearLeftovers(next, DriveRoot{}, status,
                                                  LockMode::kExclusive, &purge);
  EXPECT_EQ(busy.errorNumber(), kBoardBusy);
  EXPECT_EQ(busy.location(), "lock USER.LST");
  EXPECT_EQ(files(), 5u);
  preview.reset();
  ASSERT_TRUE(lockBoardAndClearLeftovers(next, DriveRoot{}, status,
                                         LockMode::kExclusive, &purge)
                  .ok());
  EXPECT_NE(purge, nullptr);
  EXPECT_EQ(files(), 3u);
}

}  // namespace
}  // namespace bbs
