/*
 * Checks record files against real files in a scratch directory: counting and reading whole
 * records, in-place writes, window refills, the numbers of failed opens, and the replacement of
 * created files on close. The tests bind a name, drive a RecordFile through the fake environment,
 * and compare its outcomes or the bytes on disk. The last one makes the environment fail a
 * replacement, to show that files closed together then all keep their old content.
 */
#include "common/record_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/testing/board_testing.h"

namespace bbs {
namespace {

using testing::readFile;
using testing::writeFile;

class RecordFileTest : public ::testing::Test {
 protected:
  // Must stay declared before env, which takes its path on construction. The test framework builds
  // a new fixture, and so a new directory, for each test.
  testing::ScratchDirectory board;
  testing::FakeEnv env{board.path()};
};

TEST_F(RecordFileTest, CountIgnoresAPartialLastRecord) {
  writeFile(board / "USER.LST", std::string(1000, 'u'));
  RecordFile file(env);
  file.bind("USER.LST");
  ASSERT_TRUE(file.openExisting(893).ok());
  EXPECT_EQ(file.recordCount(), 1u);
  std::vector<uint8_t> record(893);
  EXPECT_TRUE(file.read(record).ok());
  // 1000 bytes hold one record of 893 and 107 bytes more, so position 1 already equals the count.
  const Outcome past = file.read(record);
  EXPECT_EQ(past.errorNumber(), 100);
  EXPECT_EQ(past.message(), "Runtime error 100 at read USER.LST.");
}

TEST_F(RecordFileTest, ReadsAndWritesInPlaceAtRecordPositions) {
  // Three records of 5 bytes and a partial one of 2 bytes.
  writeFile(board / "DATA.BIN", "aaaaabbbbbcccccdd");
  RecordFile file(env);
  file.bind("DATA.BIN");
  ASSERT_TRUE(file.openExisting(5).ok());
  ASSERT_EQ(file.recordCount(), 3u);
  std::vector<uint8_t> record(5);
  // Reading record 1 fills the window with the 12 bytes from offset 5, so the later write at
  // offset 10 must update the window as well for the read-back to see it.
  file.seek(1);
  ASSERT_TRUE(file.read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "bbbbb");
  // The position is now 2; write there, then read it back.
  const std::string x = "XXXXX";
  ASSERT_TRUE(file.write({reinterpret_cast<const uint8_t*>(x.data()), 5}).ok());
  file.seek(2);
  ASSERT_TRUE(file.read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "XXXXX");
  // The partial record is never read.
  EXPECT_EQ(file.read(record).errorNumber(), 100);
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaabbbbbXXXXXdd");
}

TEST_F(RecordFileTest, WriteAtTheEndExtendsTheFile) {
  writeFile(board / "DATA.BIN", "aaaaa");
  RecordFile file(env);
  file.bind("DATA.BIN");
  ASSERT_TRUE(file.openExisting(5).ok());
  file.seek(1);
  const std::string y = "YYYYY";
  ASSERT_TRUE(file.write({reinterpret_cast<const uint8_t*>(y.data()), 5}).ok());
  // The new record is not on disk yet, so this count has to include writes held back.
  EXPECT_EQ(file.recordCount(), 2u);
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaaYYYYY");
}

TEST_F(RecordFileTest, ReadsAcrossManyReadAheadWindows) {
  // More than one 128 KB window of 893-byte records, each stamped with its
  // number.
  std::string content;
  for (int i = 0; i < 400; ++i) {
    std::string record(893, static_cast<char>(i % 251));
    // Low byte first: record 300 is stamped 44 and 1, and is checked below as 44 | 1 << 8 = 300.
    record[0] = static_cast<char>(i & 0xFF);
    record[1] = static_cast<char>(i >> 8);
    content += record;
  }
  writeFile(board / "USER.LST", content);
  RecordFile file(env);
  file.bind("USER.LST");
  ASSERT_TRUE(file.openExisting(893).ok());
  std::vector<uint8_t> record(893);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(file.read(record).ok());
    ASSERT_EQ(record[0] | record[1] << 8, i);
  }
  // A window holds 146 of these records, so the loop ends in the one starting at record 292; going
  // back to 3 forces a refill from before its start.
  file.seek(3);
  ASSERT_TRUE(file.read(record).ok());
  EXPECT_EQ(record[0], 3);
}

TEST_F(RecordFileTest, OpenFailuresCarryTheBoardNumbers) {
  RecordFile file(env);
  file.bind("NOSUCH\\USER.LST");
  Outcome outcome = file.openExisting(893);
  EXPECT_EQ(outcome.errorNumber(), 3);
  EXPECT_EQ(outcome.location(), "open USER.LST");
  file.bind("USER.LST");
  EXPECT_EQ(file.openExisting(893).errorNumber(), 2);
  // A directory stands where the file should be, so both opening and creating fail with 5.
  testing::makeDirectories(board / "NAMES.LST");
  file.bind("NAMES.LST");
  EXPECT_EQ(file.openExisting(39).errorNumber(), 5);
  EXPECT_EQ(file.create(39).errorNumber(), 5);
  file.bind("NOSUCH\\NAMES.LST");
  EXPECT_EQ(file.create(39).errorNumber(), 3);
}

TEST_F(RecordFileTest, CreatedFileAppearsWholeOnlyWhenClosed) {
  writeFile(board / "NAMES.LST", "old index");
  RecordFile file(env);
  file.bind("NAMES.LST");
  ASSERT_TRUE(file.create(3).ok());
  EXPECT_EQ(file.recordCount(), 0u);
  const std::string entry = "abc";
  ASSERT_TRUE(
      file.write({reinterpret_cast<const uint8_t*>(entry.data()), 3}).ok());
  // The record is only in memory until close(), so the old bytes are still there.
  EXPECT_EQ(readFile(board / "NAMES.LST"), "old index");
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(readFile(board / "NAMES.LST"), "abc");
}

TEST_F(RecordFileTest, FullDiskOnCloseLeavesEveryOldFileWhole) {
  writeFile(board / "STATUS.DAT", "old status");
  writeFile(board / "NAMES.LST", "old index");
  RecordFile status(env), names(env);
  status.bind("STATUS.DAT");
  names.bind("NAMES.LST");
  ASSERT_TRUE(status.create(1).ok());
  ASSERT_TRUE(names.create(1).ok());
  const uint8_t byte = 'n';
  ASSERT_TRUE(status.write({&byte, 1}).ok());
  ASSERT_TRUE(names.write({&byte, 1}).ok());
  env.failReplacementsFrom(1);  // the second file does not fit
  const Outcome outcome = RecordFile::closeInOrder({&status, &names});
  EXPECT_EQ(outcome.message(), "Runtime error 101 at write NAMES.LST.");
  EXPECT_EQ(readFile(board / "STATUS.DAT"), "old status");
  EXPECT_EQ(readFile(board / "NAMES.LST"), "old index");
  // The new STATUS.DAT was prepared but not committed, and the listing shows that it left no extra
  // name behind.
  EXPECT_EQ(testing::directoryNames(board.path()),
            (std::vector<std::string>{"NAMES.LST", "STATUS.DAT"}));
}

}  // namespace
}  // namespace bbs
