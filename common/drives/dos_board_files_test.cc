#include "common/drives/dos_board_files.h"

#include <gtest/gtest.h>

#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::writeFile;

class DosBoardFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<RecordFile> open(const std::string& path, size_t size) {
    std::unique_ptr<RecordFile> file;
    const Outcome outcome = openDosRecordFile(env, {}, path, size, &file);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    return file;
  }

  testing::ScratchDirectory board;
  testing::FakeEnv env{board.path()};
};

TEST_F(DosBoardFilesTest, OpenFailuresCarryTheBoardNumbersAndGiveNoFile) {
  testing::makeDirectories(board / "NAMES.LST");
  writeFile(board / "USER.LST", std::string(893, 'u'));
  struct Case {
    const char* path;
    int openError;    // openDosRecordFile
    int createError;  // createDosRecordFile; 0 when it succeeds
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
    std::unique_ptr<NewRecordFile> created;
    EXPECT_EQ(createDosRecordFile(env, {}, c.path, 39, &created).errorNumber(),
              c.createError)
        << c.path;
    EXPECT_EQ(created != nullptr, c.createError == 0);
  }
}

}  // namespace
}  // namespace bbs
