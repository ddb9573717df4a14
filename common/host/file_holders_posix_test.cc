// The search of a process table for a file's holders, on a table built in a
// scratch folder as /proc lays one out: per process its program (exe), its
// name (comm), its identity (status) and its open files (fd, links to
// them), or an fd that cannot be read.
#include "common/host/file_holders_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

namespace fs = std::filesystem;
using testing::makeDirectories;
using testing::writeFile;

class ProcessTable {
 public:
  std::string path() const { return table_.path(); }
  std::string file(const std::string& name) const { return table_ / name; }

  // Process `id` running program file `program`, with `open` on its
  // descriptors 3, 4, ...
  void addProcess(int id, const std::string& name, const std::string& program,
                  const std::vector<std::string>& open) {
    const std::string folder = table_ / std::to_string(id);
    makeDirectories(folder + "/fd");
    fs::create_symlink(program, folder + "/exe");
    writeFile(folder + "/comm", name + "\n");
    for (size_t i = 0; i < open.size(); ++i) {
      fs::create_symlink(open[i], folder + "/fd/" + std::to_string(i + 3));
    }
  }

  // Process `id` whose open files cannot be read, opening files as `user`
  // in `group` and `groups`.
  void addHiddenProcess(int id, unsigned user, unsigned group,
                        const std::string& groups) {
    const std::string folder = table_ / std::to_string(id);
    makeDirectories(folder);
    writeFile(folder + "/fd", "");  // opendir() fails on it
    const std::string u = std::to_string(user);
    const std::string g = std::to_string(group);
    writeFile(folder + "/status", "Name:\tdosbox\nUid:\t" + u + "\t" + u +
                                      "\t" + u + "\t" + u + "\nGid:\t" + g +
                                      "\t" + g + "\t" + g + "\t" + g +
                                      "\nGroups:\t" + groups + "\n");
  }

 private:
  testing::ScratchDirectory table_;
};

struct stat factsOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info;
}

TEST(FileHoldersTest, HoldersAreFoundByTheFileItselfAndOwnRunsPassedOver) {
  ProcessTable table;
  for (const char* name :
       {"USER.LST", "NAMES.LST", "OTHER", "vacater", "dosbox"}) {
    writeFile(table.file(name), name);
  }
  // The same file under another name is the same file.
  fs::create_hard_link(table.file("USER.LST"), table.file("user.lst"));
  table.addProcess(100, "vacater", table.file("vacater"),
                   {table.file("USER.LST")});
  table.addProcess(200, "vacater", table.file("vacater"),
                   {table.file("USER.LST")});
  table.addProcess(
      300, "dosbox", table.file("dosbox"),
      {table.file("OTHER"), table.file("user.lst"), table.file("NAMES.LST")});
  table.addProcess(400, "less", table.file("dosbox"), {table.file("OTHER")});
  const struct stat files[] = {factsOf(table.file("USER.LST")),
                               factsOf(table.file("NAMES.LST"))};
  FileHolders found;
  findFileHoldersIn(table.path(), 100, files, &found);
  ASSERT_EQ(found.holders.size(), 2u);
  EXPECT_EQ(found.holders[0].processId, 300u);
  EXPECT_EQ(found.holders[0].processName, "dosbox");
  EXPECT_EQ(found.holders[0].file, 0u);
  EXPECT_EQ(found.holders[1].file, 1u);
  EXPECT_EQ(found.accountsNotLookedAt, 0u);
  EXPECT_TRUE(found.writableByAccountsNotLookedAt.empty());
}

TEST(FileHoldersTest, AccountsNotLookedAtCountWhereTheyMayWrite) {
  ProcessTable table;
  writeFile(table.file("GROUP"), "");   // its group may write it
  writeFile(table.file("OTHERS"), "");  // anybody but its group may
  ASSERT_EQ(::chmod(table.file("GROUP").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(table.file("OTHERS").c_str(), 0606), 0);
  const struct stat files[] = {factsOf(table.file("GROUP")),
                               factsOf(table.file("OTHERS"))};
  const unsigned owner = files[0].st_uid;
  const unsigned group = files[0].st_gid;
  struct Case {
    const char* what;
    std::vector<int> processes;  // of those below
    uint64_t accounts;
    std::vector<bool> writable;
  };
  // 10: in the group by a supplementary group (which may not write
  // OTHERS); 11: the same account again; 12: neither owner nor in the
  // group; 13: root; 14: the account of this run.
  table.addHiddenProcess(10, owner + 1000, group + 5,
                         "7 " + std::to_string(group));
  table.addHiddenProcess(11, owner + 1000, group + 5, std::to_string(group));
  table.addHiddenProcess(12, owner + 2000, group + 6, "");
  table.addHiddenProcess(13, 0, 0, "");
  table.addHiddenProcess(14, ::geteuid(), group, "");
  const Case cases[] = {
      {"all", {10, 11, 12, 13}, 2, {true, true}},
      {"one account twice, in the group", {10, 11}, 1, {true, false}},
      {"others only", {12}, 1, {false, true}},
      {"root's", {13}, 0, {}},
      {"this account's own", {14}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the case's processes stay in the table.
    ProcessTable only;
    for (const int id : c.processes) {
      fs::copy(table.path() + "/" + std::to_string(id),
               only.path() + "/" + std::to_string(id),
               fs::copy_options::recursive);
    }
    FileHolders found;
    findFileHoldersIn(only.path(), 1, files, &found);
    EXPECT_TRUE(found.holders.empty());
    EXPECT_EQ(found.accountsNotLookedAt, c.accounts);
    EXPECT_EQ(found.writableByAccountsNotLookedAt, c.writable);
  }
}

}  // namespace
}  // namespace bbs
