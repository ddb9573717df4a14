#include "common/board/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/host/disk_pages.h"
#include "common/host/env_wrapper.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::readFile;
using testing::writeFile;
using testing::writeRecordAt;

// Stores `text` over the whole of record `index`, in place, as the
// programs change records.
Outcome storeRecord(RecordFile& file, uint32_t index, const std::string& text) {
  return file.update(
      std::span<const uint32_t>(&index, 1),
      [&](uint64_t, std::span<uint8_t> bytes, RecordFile::Change* change) {
        std::copy(text.begin(), text.end(), bytes.begin());
        change->add(0, text.size());
      });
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
  ASSERT_TRUE(storeRecord(*file, 2, "XXXXX").ok());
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
  EXPECT_FALSE(storeRecord(*file, 0, "ZZZZZ").ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaabbbbbXXXXXdd");
}

// What another program writes after a read is seen only once the read
// ahead is dropped: STATUS.DAT read again under the run's lock.
TEST_F(RecordFileTest, DroppingTheReadAheadReadsWhatTheFileHoldsNow) {
  writeFile(board / "DATA.BIN", "aaaaabbbbb");
  auto file = open("DATA.BIN", 5);
  ASSERT_TRUE(file);
  std::vector<uint8_t> record(5);
  ASSERT_TRUE(file->read(record).ok());
  writeFile(board / "DATA.BIN", "AAAAABBBBB");
  file->seek(0);
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "aaaaa");
  file->dropReadAhead();
  file->seek(0);
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "AAAAA");
  ASSERT_TRUE(file->read(record).ok());
  EXPECT_EQ(std::string(record.begin(), record.end()), "BBBBB");
}

// A record written past the end (by the tests' own writer, as no program
// writes one) extends the file by a whole record.
TEST_F(RecordFileTest, WriteAtTheEndExtendsTheFile) {
  writeFile(board / "DATA.BIN", "aaaaa");
  writeRecordAt(board / "DATA.BIN", 1, "YYYYY");
  auto file = open("DATA.BIN", 5);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->recordCount(), 2u);
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(readFile(board / "DATA.BIN"), "aaaaaYYYYY");
}

// 400 records of 893 bytes, more than one 128 KB read-ahead window, each
// stamped with its number in its first two bytes and filled with it % 251.
std::string stampedRecords() {
  std::string content;
  for (int i = 0; i < 400; ++i) {
    std::string record(893, static_cast<char>(i % 251));
    record[0] = static_cast<char>(i & 0xFF);
    record[1] = static_cast<char>(i >> 8);
    content += record;
  }
  return content;
}

TEST_F(RecordFileTest, ReadsAcrossManyReadAheadWindows) {
  writeFile(board / "USER.LST", stampedRecords());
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

// Records read a window at a time come whole and in order, each once, from
// wherever the position was set, up to the last whole record.
TEST_F(RecordFileTest, ReadsRecordsAWindowAtATime) {
  writeFile(board / "USER.LST", stampedRecords() + "partial");
  auto file = open("USER.LST", 893);
  ASSERT_TRUE(file);
  file->seek(1);
  int next = 1, windows = 0;
  while (next < 400) {
    std::span<const uint8_t> records;
    ASSERT_TRUE(file->readRecordsInPlace(&records).ok()) << "at " << next;
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(records.size() % 893, 0u);
    ++windows;
    for (size_t at = 0; at < records.size(); at += 893, ++next) {
      ASSERT_EQ(records[at] | records[at + 1] << 8, next);
      ASSERT_EQ(records[at + 2], static_cast<uint8_t>(next % 251));
    }
  }
  EXPECT_EQ(next, 400);
  EXPECT_GT(windows, 1);
  std::span<const uint8_t> past;
  EXPECT_EQ(file->readRecordsInPlace(&past).errorNumber(), kReadPastEnd);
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

// A host whose files' maps note the stretches they are told are about to
// change, and hand every access on to the host's own map.
class ReadyingEnv : public EnvWrapper {
 public:
  ReadyingEnv() : EnvWrapper(Env::Default()) {}
  std::vector<ByteRange> readied;
  int syncs = 0;  // of the map
  // Stretches handed to the disk early, each with the number of records
  // changed before.
  std::vector<std::pair<ByteRange, size_t>> syncsStarted;
  size_t changes = 0;

  Outcome openExisting(const std::string& hostPath,
                       std::unique_ptr<HostFile>* file) override {
    std::unique_ptr<HostFile> real;
    Outcome outcome = target()->openExisting(hostPath, &real);
    if (outcome.ok()) *file = std::make_unique<File>(std::move(real), this);
    return outcome;
  }

 private:
  class Map : public SharedFileMap {
   public:
    Map(std::unique_ptr<SharedFileMap> real, ReadyingEnv* env)
        : real_(std::move(real)), env_(env) {}
    Outcome read(uint64_t offset, std::span<const ByteRange> ranges,
                 uint8_t* out) override {
      return real_->read(offset, ranges, out);
    }
    Outcome write(uint64_t offset, const uint8_t* bytes,
                  std::span<const ByteRange> ranges) override {
      ++env_->changes;
      return real_->write(offset, bytes, ranges);
    }
    void startSync(uint64_t offset, size_t length) override {
      env_->syncsStarted.push_back(
          {{static_cast<size_t>(offset), static_cast<size_t>(offset + length)},
           env_->changes});
      real_->startSync(offset, length);
    }
    Outcome sync() override {
      ++env_->syncs;
      return real_->sync();
    }
    void willChange(uint64_t offset, size_t length) override {
      env_->readied.push_back(
          {static_cast<size_t>(offset), static_cast<size_t>(offset + length)});
      real_->willChange(offset, length);
    }
    void release(uint64_t offset, size_t length) override {
      real_->release(offset, length);
    }

   private:
    std::unique_ptr<SharedFileMap> real_;
    ReadyingEnv* env_;
  };
  class File : public HostFileWrapper {
   public:
    File(std::unique_ptr<HostFile> real, ReadyingEnv* env)
        : HostFileWrapper(std::move(real)), env_(env) {}
    Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
      std::unique_ptr<SharedFileMap> real;
      Outcome outcome = HostFileWrapper::mapShared(&real);
      if (outcome.ok()) *map = std::make_unique<Map>(std::move(real), env_);
      return outcome;
    }

   private:
    ReadyingEnv* env_;
  };
};

// A flush takes time on a large file: closing one put on disk since its
// last change flushes nothing again, while a change after the flush is
// flushed on close.
TEST(RecordFileUpdateTest, CloseFlushesOnlyWhatChangedSinceTheLastSync) {
  testing::ScratchDirectory board;
  constexpr size_t kSize = 893;
  const auto markRecord = [](uint64_t, std::span<uint8_t> bytes,
                             RecordFile::Change* change) {
    bytes[366] = 'x';
    change->add(366, 367);
  };
  const uint32_t records[] = {1, 2};
  for (const bool changeAfterSync : {false, true}) {
    writeFile(board / "USER.LST", std::string(kSize * 4, 'a'));
    ReadyingEnv env;
    std::unique_ptr<RecordFile> file;
    ASSERT_TRUE(RecordFile::open(env, board / "USER.LST", "USER.LST", kSize,
                                 &file, RecordFile::Access::kReadWrite)
                    .ok());
    ASSERT_TRUE(file->update(std::span(records, 1), markRecord).ok());
    ASSERT_TRUE(file->sync().ok());
    if (changeAfterSync) {
      ASSERT_TRUE(file->update(std::span(records + 1, 1), markRecord).ok());
    }
    ASSERT_TRUE(file->close().ok());
    EXPECT_EQ(env.syncs, changeAfterSync ? 2 : 1);
    const std::string bytes = readFile(board / "USER.LST");
    EXPECT_EQ(bytes[kSize + 366], 'x');
    EXPECT_EQ(bytes[2 * kSize + 366], changeAfterSync ? 'x' : 'a');
  }
}

// On a long pass the disk is handed the pages changed so far in stretches
// while later records change, never a page that a later change touches, so
// that the flush at the end has less left to wait for.
TEST(RecordFileUpdateTest, HandsTheDiskOnlyPagesNoLaterChangeTouches) {
  testing::ScratchDirectory board;
  ReadyingEnv env;
  constexpr size_t kSize = 893;
  constexpr uint32_t kRecords = 6000;  // about 5 MB
  writeFile(board / "USER.LST", std::string(kSize * kRecords, 'a'));
  std::unique_ptr<RecordFile> file;
  ASSERT_TRUE(RecordFile::open(env, board / "USER.LST", "USER.LST", kSize,
                               &file, RecordFile::Access::kReadWrite)
                  .ok());
  // Every other record, in two passes as a purge makes them, then a pass
  // that starts again at the front.
  std::vector<uint32_t> changed;
  for (uint32_t r = 1; r < kRecords; r += 2) changed.push_back(r);
  const auto mark = [](uint64_t, std::span<uint8_t> bytes,
                       RecordFile::Change* change) {
    bytes[366] = 'x';
    change->add(366, 367);
  };
  const size_t half = changed.size() / 2;
  ASSERT_TRUE(file->update(std::span(changed).first(half), mark).ok());
  ASSERT_TRUE(file->update(std::span(changed).subspan(half), mark).ok());
  const size_t firstPasses = env.syncsStarted.size();
  ASSERT_TRUE(file->update(std::span(changed).first(half), mark).ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_GE(firstPasses, 3u);
  EXPECT_GT(env.syncsStarted.size(), firstPasses) << "none in the last pass";
  for (size_t k = 0; k < env.syncsStarted.size(); ++k) {
    const auto& [stretch, changesBefore] = env.syncsStarted[k];
    EXPECT_EQ(stretch.begin % kDiskPageSize, 0u);
    EXPECT_EQ(stretch.end % kDiskPageSize, 0u);
    // The changes after it in the same pass lie past its last page.
    const size_t passEnd = k < firstPasses ? 2 * half : 3 * half;
    for (size_t c = changesBefore; c < passEnd; ++c) {
      const size_t at = changed[c % changed.size()] * kSize + 366;
      EXPECT_GE(at, stretch.end) << "stretch " << k << ", change " << c;
    }
  }
}

// The pages of the records an update changes are readied in stretches
// before they are read: every byte looked at lies in a stretch readied
// before, no stretch spans a page that holds none of them, and none is
// longer than the part of the file held in memory at once.
TEST(RecordFileUpdateTest, ReadiesOnlyThePagesOfTheRecordsItChanges) {
  testing::ScratchDirectory board;
  ReadyingEnv env;
  constexpr size_t kSize = 893;
  writeFile(board / "USER.LST", std::string(kSize * 2000, 'a'));
  std::unique_ptr<RecordFile> file;
  ASSERT_TRUE(RecordFile::open(env, board / "USER.LST", "USER.LST", kSize,
                               &file, RecordFile::Access::kReadWrite)
                  .ok());
  // Runs of neighbours, one gap of three records (under a page), one of
  // ten (more), and a long run past 128 KB.
  std::vector<uint32_t> records = {1, 2, 3, 7, 8, 19, 20};
  for (uint32_t r = 100; r < 400; ++r) records.push_back(r);
  const ByteRange examined[] = {{0, 10}, {366, 367}, {700, 780}};
  std::vector<std::pair<size_t, size_t>> seen;  // (record, readied so far)
  ASSERT_TRUE(file->update(
                      records,
                      [&](uint64_t index, std::span<uint8_t> bytes,
                          RecordFile::Change* change) {
                        seen.emplace_back(index, env.readied.size());
                        bytes[366] = 'x';
                        change->add(366, 367);
                      },
                      examined)
                  .ok());
  ASSERT_TRUE(file->close().ok());
  ASSERT_EQ(seen.size(), records.size());
  for (const auto& [record, readiedBefore] : seen) {
    const size_t from = record * kSize, to = record * kSize + 780;
    bool covered = false;
    for (size_t k = 0; k < readiedBefore; ++k) {
      covered |= env.readied[k].begin <= from && to <= env.readied[k].end;
    }
    EXPECT_TRUE(covered) << "record " << record;
  }
  for (const ByteRange& stretch : env.readied) {
    EXPECT_LE(stretch.end - stretch.begin, 128u * 1024);
    // No whole page inside a stretch without a record's looked-at bytes.
    constexpr size_t kPage = kDiskPageSize;
    for (size_t page = (stretch.begin + kPage - 1) / kPage * kPage;
         page + kPage <= stretch.end; page += kPage) {
      bool used = false;
      for (const uint32_t r : records) {
        used |= r * kSize < page + kPage && page < r * kSize + 780;
      }
      EXPECT_TRUE(used) << "page at " << page;
    }
  }
  EXPECT_EQ(env.readied.front().begin, 1 * kSize);
  const std::string after = readFile(board / "USER.LST");
  for (const uint32_t r : records) EXPECT_EQ(after[r * kSize + 366], 'x');
  EXPECT_EQ(std::count(after.begin(), after.end(), 'x'),
            static_cast<long>(records.size()));
}

}  // namespace
}  // namespace bbs
