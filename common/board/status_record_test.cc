/*
 * Checks how a STATUS.DAT record is read, decoded, changed and written back, against bytes laid
 * down at literal offsets, so that a wrong offset in the record's own code shows up. The tests
 * that touch a file do so in a scratch directory through a FakeEnv; the other two work on a record
 * in memory.
 */
#include "common/board/status_record.h"

#include <gtest/gtest.h>

#include "common/board/testing/board_bytes.h"
#include "common/drives/dos_board_files.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::readFile;
using testing::writeFile;

// A status file built byte by byte at the board's offsets.
std::string rawStatus() {
  // Step 7 is odd, so the filler runs through all 256 byte values before it repeats.
  return testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                             .bulletinDirectory = "C:\\TG\\BULL\\",
                             .systemTitle = "^3My Board",
                             .activeUserCount = 313,
                             .patternStep = 7});
}

TEST(StatusRecordTest, FieldsDecodeAtTheirOffsets) {
  testing::ScratchDirectory board;
  testing::FakeEnv env(board.path());
  writeFile(board / "STATUS.DAT", rawStatus());
  StatusRecord record;
  ASSERT_TRUE(readStatus(env, "STATUS.DAT", &record).ok());
  EXPECT_EQ(record.dataDirectory(), "C:\\TG\\DATA\\");
  EXPECT_EQ(record.bulletinDirectory(), "C:\\TG\\BULL\\");
  EXPECT_EQ(record.systemTitle(), "^3My Board");
  EXPECT_EQ(record.activeUserCount(), 313);
}

TEST(StatusRecordTest, LongFieldsUseTheirFirst80Characters) {
  StatusRecord record;
  // This fill runs over byte 80, the bulletin directory's length byte, so the length bytes are set
  // only after both loops.
  for (size_t i = 1; i < 480; ++i) record.bytes[i] = 'D';
  for (size_t i = 561; i < 900; ++i) record.bytes[i] = 'T';
  record.bytes[0] = 120;  // damaged: the data directory holds at most 79
  record.bytes[80] = 255;
  record.bytes[560] = 200;
  EXPECT_EQ(record.dataDirectory().size(), 79u);
  EXPECT_EQ(record.bulletinDirectory().size(), 80u);
  EXPECT_EQ(record.systemTitle(), std::string(80, 'T'));
}

TEST(StatusRecordTest, RoundTripKeepsEveryByteAndCutsExtraLength) {
  testing::ScratchDirectory board;
  testing::FakeEnv env(board.path());
  const std::string raw = rawStatus();
  // The file is 5680 bytes long here; the 14 extra ones must be gone after the write.
  writeFile(board / "STATUS.DAT", raw + "trailing bytes");
  StatusRecord record;
  ASSERT_TRUE(readStatus(env, "STATUS.DAT", &record).ok());
  ASSERT_TRUE(testing::writeStatus(env, "STATUS.DAT", record).ok());
  EXPECT_EQ(readFile(board / "STATUS.DAT"), raw);
}

TEST(StatusRecordTest, SettingTheCountChangesOnlyItsTwoBytes) {
  StatusRecord record;
  const std::string raw = rawStatus();
  std::copy(raw.begin(), raw.end(), record.bytes.begin());
  record.setActiveUserCount(-2);
  std::string expected = raw;
  // -2 is 0xFFFE in 16 bits, and its low byte comes first.
  expected[5415] = static_cast<char>(0xFE);
  expected[5416] = static_cast<char>(0xFF);
  EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.end()), expected);
}

TEST(StatusRecordTest, ShortFileStopsWith100AndIsNotChanged) {
  testing::ScratchDirectory board;
  testing::FakeEnv env(board.path());
  // One byte less than the 5666 of a whole record.
  const std::string shortStatus = rawStatus().substr(0, 5665);
  writeFile(board / "STATUS.DAT", shortStatus);
  StatusRecord record;
  const Outcome outcome = readStatus(env, "STATUS.DAT", &record);
  EXPECT_EQ(outcome.message(), "Runtime error 100 at read STATUS.DAT.");
  EXPECT_EQ(readFile(board / "STATUS.DAT"), shortStatus);
}

TEST(StatusRecordTest, FoundInEitherCase) {
  testing::ScratchDirectory board;
  testing::FakeEnv env(board.path());
  writeFile(board / "status.dat", rawStatus());
  StatusRecord record;
  ASSERT_TRUE(readStatus(env, "STATUS.DAT", &record).ok());
  ASSERT_TRUE(testing::writeStatus(env, "STATUS.DAT", record).ok());
  // On a host that tells case apart, a write that did not go to the file found would leave a
  // second entry, STATUS.DAT.
  EXPECT_EQ(testing::directoryNames(board.path()),
            std::vector<std::string>{"status.dat"});
}

}  // namespace
}  // namespace bbs
