#include "purge/index_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/board/record_file.h"
#include "common/board/status_record.h"
#include "common/board/testing/board_bytes.h"
#include "common/testing/scratch_board.h"
#include "purge/testing/purge_records.h"

namespace purge {
namespace {

using bbs::testing::readFile;
using bbs::testing::writeFile;

// A board whose data lie in DATA\, with its STATUS.DAT and an old
// NAMES.LST.
class IndexRebuildTest : public ::testing::Test {
 protected:
  IndexRebuildTest() {
    bbs::testing::makeDirectories(board / "DATA");
    writeFile(board / "STATUS.DAT",
              bbs::testing::rawStatus(
                  {.dataDirectory = "DATA\\", .activeUserCount = 6}));
    writeFile(board / "DATA/NAMES.LST", oldNames);
  }

  bbs::testing::ScratchDirectory board;
  bbs::testing::FakeEnv env{board.path()};
  const std::string oldNames =
      testing::rawNameEntry("SysOp", 0) + testing::rawNameEntry("OLD", 9);
};

// A new NAMES.LST whose flush fails when it is put in place, as after the
// plan was made ready again for users who called since, is the one the
// sysop is told of, and neither STATUS.DAT nor the old index is touched.
TEST_F(IndexRebuildTest, AFlushFailingAtThePuttingInPlaceNamesItsFile) {
  const std::string statusFile = readFile(board / "STATUS.DAT");
  bbs::StatusRecord status;
  std::copy_n(statusFile.begin(), status.bytes.size(), status.bytes.begin());
  const bbs::DriveRoot root;  // the board directory itself: no drive known
  for (const std::string done : {"USER.LST has been purged", ""}) {
    SCOPED_TRACE(done);
    std::unique_ptr<bbs::RecordFile> statusHandle;
    ASSERT_TRUE(bbs::RecordFile::open(env, board / "STATUS.DAT", "STATUS.DAT",
                                      bbs::kStatusRecordSize, &statusHandle)
                    .ok());
    env.failReplacementsFrom(0, true);
    IndexReplacement index(env, root, status, *statusHandle);
    ASSERT_TRUE(index.prepare({}).ok());
    const bbs::Outcome outcome = index.commit(done);
    env.stopFailing();
    EXPECT_EQ(outcome.errorNumber(), bbs::kWriteFailed);
    EXPECT_EQ(outcome.explanation(),
              done.empty() ? "NAMES.LST could not be replaced (the disk is "
                             "full); nothing was changed."
                           : "USER.LST has been purged; NAMES.LST could not "
                             "be replaced (the disk is full); the next run "
                             "rebuilds it and the active user count in "
                             "STATUS.DAT.");
    EXPECT_EQ(readFile(board / "STATUS.DAT"), statusFile);
    EXPECT_EQ(readFile(board / "DATA/NAMES.LST"), oldNames);
  }
}

}  // namespace
}  // namespace purge
