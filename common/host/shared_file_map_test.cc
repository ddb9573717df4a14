// The host's shared map of a file: what it stores others see at once, it
// changes only the bytes stored, and a file shortened under it ends the
// access with an outcome instead of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "common/host/env.h"
#include "common/host/testing/memory_env.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::readFile;
using testing::writeFile;

constexpr size_t kPage = 4096;

std::unique_ptr<HostFile> openFile(Env& env, const std::string& path) {
  std::unique_ptr<HostFile> file;
  EXPECT_TRUE(env.openExisting(path, &file).ok());
  return file;
}

TEST(SharedFileMapTest, OnlyTheBytesStoredChangeAndOthersSeeThemAtOnce) {
  testing::ScratchDirectory root;
  const std::string path = root / "USER.LST";
  writeFile(path, std::string(3 * kPage, 'a'));
  std::unique_ptr<HostFile> file = openFile(*Env::Default(), path);
  std::unique_ptr<SharedFileMap> map;
  ASSERT_TRUE(file->mapShared(&map).ok());
  // Pages made ready for changes are the file's pages as others see them:
  // readying them changes no byte and undoes no later write of another's.
  map->willChange(0, 2 * kPage);
  EXPECT_EQ(readFile(path), std::string(3 * kPage, 'a'));
  // Another program writes a byte between those the map stores.
  std::unique_ptr<HostFile> other = openFile(*Env::Default(), path);
  const uint8_t board = 'b';
  ASSERT_TRUE(other->writeAt(2, &board, 1).ok());

  std::string bytes(kPage * 2, 'x');
  const ByteRange ranges[] = {{1, 2}, {3, 5}, {kPage + 7, kPage + 8}};
  ASSERT_TRUE(
      map->write(0, reinterpret_cast<const uint8_t*>(bytes.data()), ranges)
          .ok());
  std::string expected(3 * kPage, 'a');
  expected[1] = expected[3] = expected[4] = expected[kPage + 7] = 'x';
  expected[2] = 'b';
  uint8_t seen[5] = {};
  ASSERT_TRUE(map->read(0, sizeof seen, seen).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(seen), sizeof seen),
            expected.substr(0, 5));
  EXPECT_EQ(readFile(path), expected);  // before any flush
  ASSERT_TRUE(map->sync().ok());
  map->release(0, 3 * kPage);
  EXPECT_EQ(readFile(path), expected);
}

TEST(SharedFileMapTest, AFileShortenedUnderTheMapEndsTheAccessNotTheRun) {
  testing::ScratchDirectory root;
  const std::string path = root / "USER.LST";
  writeFile(path, std::string(3 * kPage, 'a'));
  std::unique_ptr<HostFile> file = openFile(*Env::Default(), path);
  std::unique_ptr<SharedFileMap> map;
  ASSERT_TRUE(file->mapShared(&map).ok());
  std::error_code error;
  std::filesystem::resize_file(path, 100, error);
  if (error) GTEST_SKIP() << "this host will not shorten a mapped file";
  // Readying or releasing pages the file no longer has is no failure.
  map->willChange(0, 3 * kPage);
  map->release(kPage, 2 * kPage);

  uint8_t seen[8] = {};
  EXPECT_EQ(map->read(2 * kPage, sizeof seen, seen).errorNumber(),
            kReadPastEnd);
  const std::string bytes(kPage, 'x');
  const ByteRange late[] = {{10, 12}};
  EXPECT_EQ(map->write(2 * kPage,
                       reinterpret_cast<const uint8_t*>(bytes.data()), late)
                .errorNumber(),
            kReadPastEnd);
  // What the file still holds can be read and stored.
  const ByteRange early[] = {{10, 12}};
  EXPECT_TRUE(
      map->write(0, reinterpret_cast<const uint8_t*>(bytes.data()), early)
          .ok());
  EXPECT_TRUE(map->read(0, sizeof seen, seen).ok());
  EXPECT_TRUE(map->sync().ok());
  std::string expected(100, 'a');
  expected[10] = expected[11] = 'x';
  EXPECT_EQ(readFile(path), expected);
}

// The map a host without one gives: exactly the bytes of each range go to
// the file, and a range past its end is refused, not written.
TEST(SharedFileMapTest, WithoutAMapEachRangeIsWrittenAsItIs) {
  testing::MemoryEnv env("/board");
  env.writeFile("/board/USER.LST", std::string(100, 'a'));
  std::unique_ptr<HostFile> file = openFile(env, "/board/USER.LST");
  std::unique_ptr<SharedFileMap> map;
  ASSERT_TRUE(file->HostFile::mapShared(&map).ok());
  const std::string bytes(200, 'x');
  const ByteRange ranges[] = {{0, 1}, {50, 52}};
  ASSERT_TRUE(
      map->write(0, reinterpret_cast<const uint8_t*>(bytes.data()), ranges)
          .ok());
  uint8_t seen[4] = {};
  EXPECT_EQ(map->read(98, sizeof seen, seen).errorNumber(), kReadPastEnd);
  const ByteRange late[] = {{99, 101}};
  EXPECT_EQ(map->write(0, reinterpret_cast<const uint8_t*>(bytes.data()), late)
                .errorNumber(),
            kReadPastEnd);
  ASSERT_TRUE(map->sync().ok());
  std::string expected(100, 'a');
  expected[0] = expected[50] = expected[51] = 'x';
  EXPECT_EQ(*env.file("/board/USER.LST"), expected);
}

}  // namespace
}  // namespace bbs
