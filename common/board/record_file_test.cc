#include "common/board/record_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/board/new_record_file.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::readFile;
using testing::writeFile;

std::span<const uint8_t> span(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class RecordFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<RecordFile> open(const std::string& path, size_t size) {
    std::unique_ptr<RecordFile> file;
    const Outcome outcome =
        RecordFile::open(env, board / path, path, size, &file);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    return file;
  }
  std::unique_ptr<NewRecordFile> create(const std::string& path, size_t size) {
    return NewRecordFile::create(board / path, path, size);
  }

  testing::ScratchDirectory board;
  testing::FakeEnv env{board.path()};
};

TEST_F(RecordFileTest, CountIgnoresAPartialLastRecord) {
  writeFile(board / "USER.LST", std::string(1000, 'u'));
  auto file = open("USER.LST", 893);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->recordCount(), 1u);
  std::vector<uint8_t> record(893);
  EXPECT_TRUE(file->read(record).ok());
  const Outcome past = file->read(record);
  EXPECT_EQ(past.errorNumber(), 100);
  EXPECT_EQ(past.message(), "Runtime error 100 at read USER.LST.");
}

TEST_F(RecordFileTest, ReadsAndWritesInPlaceAtRecordPositions) {
  // Three records of 5 bytes and a partial one of 2 bytes.
  writeFile(board / "DATA.BIN", "aaaaabbbbbcccccdd");
  auto file = open("DATA.BIN", 5);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->recordCount(), 3u);
  std::vector<uint8_t> record(5);
  file->seek(1);
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "bbbbb");
  // The position is now 2; write there, then read it back.
  ASSERT_TRUE(file->write(span("XXXXX")).ok());
  file->seek(2);
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "XXXXX");
  // The partial record is never read.
  EXPECT_EQ(file->read(record).errorNumber(), 100);
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaabbbbbXXXXXdd");
  // A closed file is closed for good.
  file->seek(0);
  EXPECT_FALSE(file->read(record).ok());
  EXPECT_FALSE(file->write(span("ZZZZZ")).ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaabbbbbXXXXXdd");
}

TEST_F(RecordFileTest, WriteAtTheEndExtendsTheFile) {
  writeFile(board / "DATA.BIN", "aaaaa");
  auto file = open("DATA.BIN", 5);
  ASSERT_TRUE(file);
  file->seek(1);
  ASSERT_TRUE(file->write(span("YYYYY")).ok());
  EXPECT_EQ(file->recordCount(), 2u);
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaaYYYYY");
}

TEST_F(RecordFileTest, ReadsAcrossManyReadAheadWindows) {
  // More than one 128 KB window of 893-byte records, each stamped with its
  // number.
  std::string content;
  for (int i = 0; i < 400; ++i) {
    std::string record(893, static_cast<char>(i % 251));
    record[0] = static_cast<char>(i & 0xFF);
    record[1] = static_cast<char>(i >> 8);
    content += record;
  }
  writeFile(board / "USER.LST", content);
  auto file = open("USER.LST", 893);
  ASSERT_TRUE(file);
  std::vector<uint8_t> record(893);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(file->read(record).ok());
    ASSERT_EQ(record[0] | record[1] << 8, i);
  }
  file->seek(3);
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(record[0], 3);
}

TEST_F(RecordFileTest, AnOpenThatFailsGivesNoFile) {
  testing::makeDirectories(board / "NAMES.LST");
  writeFile(board / "USER.LST", std::string(893, 'u'));
  for (const char* name : {"MISSING.LST", "NAMES.LST"}) {
    std::unique_ptr<RecordFile> file = open("USER.LST", 893);
    RecordFile* const earlier = file.get();
    const Outcome outcome =
        RecordFile::open(env, board / name, name, 39, &file);
    EXPECT_EQ(outcome.errorNumber(), name[0] == 'M' ? 2 : 5) << name;
    EXPECT_EQ(outcome.location(), "open " + std::string(name));
    EXPECT_EQ(file.get(), earlier);
  }
}

TEST_F(RecordFileTest, NewFileAppearsWholeOnlyWhenPutInPlace) {
  writeFile(board / "NAMES.LST", "old index");
  auto file = create("NAMES.LST", 3);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->recordCount(), 0u);
  ASSERT_TRUE(file->append(span("abc")).ok());
  EXPECT_EQ(file->append(span("toolong")).errorNumber(), 101);
  EXPECT_EQ(file->recordCount(), 1u);
  EXPECT_EQ(readFile(board / "NAMES.LST"), "old index");
  ASSERT_TRUE(NewRecordFile::putInPlace(env, {file.get()}).ok());
  EXPECT_EQ(readFile(board / "NAMES.LST"), "abc");
  // Once in place, it is done with.
  EXPECT_FALSE(file->append(span("def")).ok());
  EXPECT_FALSE(NewRecordFile::putInPlace(env, {file.get()}).ok());
  EXPECT_EQ(readFile(board / "NAMES.LST"), "abc");
}

TEST_F(RecordFileTest, FullDiskPuttingInPlaceLeavesEveryOldFileWhole) {
  writeFile(board / "STATUS.DAT", "old status");
  writeFile(board / "NAMES.LST", "old index");
  auto status = create("STATUS.DAT", 1);
  auto names = create("NAMES.LST", 1);
  ASSERT_TRUE(status && names);
  ASSERT_TRUE(status->append(span("n")).ok());
  ASSERT_TRUE(names->append(span("n")).ok());
  env.failReplacementsFrom(1);  // the second file does not fit
  const Outcome outcome =
      NewRecordFile::putInPlace(env, {status.get(), names.get()});
  EXPECT_EQ(outcome.message(), "Runtime error 101 at write NAMES.LST.");
  EXPECT_EQ(readFile(board / "STATUS.DAT"), "old status");
  EXPECT_EQ(readFile(board / "NAMES.LST"), "old index");
  EXPECT_EQ(testing::directoryNames(board.path()),
            (std::vector<std::string>{"NAMES.LST", "STATUS.DAT"}));
}

}  // namespace
}  // namespace bbs
