// The replacement policy on the in-memory host, where every fact a host
// reports can be set: the check beforehand, rename or rewrite in place, and
// the removal of what killed runs left.
#include "common/host/file_replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/board/board_files.h"
#include "common/host/env_wrapper.h"
#include "common/host/replacement_names.h"
#include "common/host/testing/fault_env.h"
#include "common/host/testing/memory_env.h"

namespace bbs {
namespace {

using testing::DiskEvent;
using testing::FaultEnv;
using testing::MemoryEnv;

// Sorting lets the tests compare a folder's entries as a plain list, whatever order listDirectory
// gives them in.
std::vector<std::string> sortedNames(Env& env, const std::string& folder) {
  std::vector<std::string> names = env.listDirectory(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Sets up one entry or folder for each answer and asks about it by path: 0 means replaceable, 3 a
// missing folder and 5 a target that is there but cannot be replaced. The folder is listed again
// at the end because the check must not change anything.
TEST(FileReplacementTest, TheCheckSaysWhyAFileCannotBeReplaced) {
  MemoryEnv env("/board");
  env.makeDirectories(env.pathOf("DATA"));
  env.makeDirectories(env.pathOf("FULL"));
  env.writeFile(env.pathOf("DATA/NAMES.LST"), "names");
  env.writeFile(env.pathOf("DATA/LOCKED.LST"), "locked");
  env.readOnlyFiles.insert(env.pathOf("DATA/LOCKED.LST"));
  env.foldersTakingNoNewFile.insert(env.pathOf("FULL"));
  struct Case {
    std::string relative;
    int errorNumber;
    std::string reason;
  };
  // NEW.LST does not exist yet but passes, since DATA takes new files; FULL/NAMES.LST is missing
  // too and fails, since FULL takes none. GONE is never made, which gives 3 instead of 5.
  const Case cases[] = {
      {"DATA/NAMES.LST", 0, ""},
      {"DATA/NEW.LST", 0, ""},
      {"DATA/LOCKED.LST", 5, "read-only"},
      {"DATA", 5, "a directory"},
      {"GONE/NAMES.LST", 3, "its folder is missing"},
      {"FULL/NAMES.LST", 5, "its folder is read-only"},
  };
  for (const Case& c : cases) {
    // A fresh string for each row keeps the text of one failure from passing as the reason for the
    // next, and shows that success leaves it empty.
    std::string reason;
    EXPECT_EQ(checkFileReplaceable(env, env.pathOf(c.relative), &reason)
                  .errorNumber(),
              c.errorNumber)
        << c.relative;
    EXPECT_EQ(reason, c.reason) << c.relative;
  }
  // NEW.LST was reported replaceable, so its absence here shows that the check neither created it
  // nor left a trial file behind.
  EXPECT_EQ(sortedNames(env, env.pathOf("DATA")),
            (std::vector<std::string>{"LOCKED.LST", "NAMES.LST"}));
}

// Renamed into place where a new file can be made, rewritten in place
// (longer and shorter) where none can; nothing is left beside either way,
// and a discarded replacement changes nothing.
TEST(FileReplacementTest, ContentTakesTheOldPlaceByRenameOrInPlace) {
  for (const bool takesNewFiles : {true, false}) {
    SCOPED_TRACE(takesNewFiles ? "rename" : "in place");
    FaultEnv env("/board");
    MemoryEnv& memory = env.memory();
    const std::string path = memory.pathOf("NAMES.LST");
    memory.writeFile(path, "old names");
    // With no new file allowed in the folder, content cannot be written beside the old file, which
    // forces the rewrite in place.
    if (!takesNewFiles) memory.foldersTakingNoNewFile.insert("/board");
    {
      // The inner scope destroys this replacement without a commit, so the content check after it
      // also covers what the destructor does.
      std::unique_ptr<PendingReplacement> discarded;
      ASSERT_TRUE(prepareFileReplacement(env, path, "never", &discarded).ok());
    }
    EXPECT_EQ(*memory.file(path), "old names");
    // The old content has 9 characters, so 17 and then 5 cover growing and shrinking. A rewrite in
    // place that did not cut off the old tail would leave "shortames" for the second.
    for (const std::string contents : {"new names, longer", "short"}) {
      std::unique_ptr<PendingReplacement> pending;
      ASSERT_TRUE(prepareFileReplacement(env, path, contents, &pending).ok());
      EXPECT_EQ(*memory.file(path), "old names") << "before the commit";
      ASSERT_TRUE(pending->commit().ok());
      // Destroyed before the file is read, so that clean-up after a commit is shown not to undo
      // the new content.
      pending.reset();
      EXPECT_EQ(*memory.file(path), contents);
      // Puts the 9 characters back, because the next round expects them before its commit and
      // needs them to be longer than "short".
      memory.writeFile(path, "old names");
    }
    EXPECT_EQ(sortedNames(env, "/board"),
              std::vector<std::string>{"NAMES.LST"});
    // The host is new in each round, so its events cover just this round's replacements. A rename
    // must show up when the folder takes new files and must not when it takes none, which proves
    // that both ways were really taken.
    const bool renamed = std::any_of(
        env.events.begin(), env.events.end(),
        [](const DiskEvent& e) { return e.kind == DiskEvent::kReplace; });
    EXPECT_EQ(renamed, takesNewFiles);
  }
}

// New content made ready beside its file is flushed only when it is put in
// place, and before its name is: a disk that fails the flush then leaves
// the old file whole and nothing beside it.
TEST(FileReplacementTest, NewContentIsFlushedBeforeItTakesTheOldName) {
  // A host whose new files take writes but fail every flush.
  class FailingFlushes : public EnvWrapper {
   public:
    explicit FailingFlushes(Env* memory) : EnvWrapper(memory) {}
    // Wraps just the files made here, so writes still reach the real target while the flush of new
    // content fails. `*file` is set on success alone; a refused creation passes through with its
    // own outcome.
    Outcome createNewFile(const std::string& hostPath, const std::string* like,
                          std::unique_ptr<HostFile>* file) override {
      class File : public HostFileWrapper {
       public:
        using HostFileWrapper::HostFileWrapper;
        Outcome sync() override { return Outcome::Stop(kWriteFailed, ""); }
      };
      std::unique_ptr<HostFile> made;
      Outcome outcome = target()->createNewFile(hostPath, like, &made);
      if (outcome.ok()) *file = std::make_unique<File>(std::move(made));
      return outcome;
    }
  };
  FaultEnv env("/board");
  MemoryEnv& memory = env.memory();
  const std::string path = memory.pathOf("NAMES.LST");
  memory.writeFile(path, "old names");
  std::unique_ptr<PendingReplacement> pending;
  ASSERT_TRUE(prepareFileReplacement(env, path, "new names", &pending).ok());
  // Preparing may start the writes, but a sync event at this point would mean it had already
  // waited for the disk.
  EXPECT_EQ(std::count_if(
                env.events.begin(), env.events.end(),
                [](const DiskEvent& e) { return e.kind == DiskEvent::kSync; }),
            0)
      << "flushed while only made ready";
  ASSERT_TRUE(pending->commit().ok());
  const auto replaced = std::find_if(
      env.events.begin(), env.events.end(),
      [](const DiskEvent& e) { return e.kind == DiskEvent::kReplace; });
  // Has to stop the test here, since the search below reads the path the rename took the content
  // from.
  ASSERT_NE(replaced, env.events.end());
  // Looks for a sync of the very file that was renamed; a flush of the folder or of another file
  // does not count. With no such sync the search gives end(), which is not before the rename, so
  // the comparison fails as it should.
  const auto flushed = std::find_if(
      env.events.begin(), env.events.end(), [&](const DiskEvent& e) {
        return e.kind == DiskEvent::kSync && e.path == replaced->from;
      });
  EXPECT_LT(flushed, replaced) << "renamed before it was on the disk";

  // A flush that fails, on its own or in the commit, fails every commit
  // after it too, and the old file stays.
  for (const bool flushFirst : {false, true}) {
    // Both rounds start from the same old content, which must still be there after the failed
    // commits.
    memory.writeFile(path, "old names");
    FailingFlushes failing(&env);
    ASSERT_TRUE(prepareFileReplacement(failing, path, "lost", &pending).ok());
    if (flushFirst) {
      EXPECT_EQ(pending->flush().errorNumber(), kWriteFailed);
    }
    EXPECT_EQ(pending->commit().errorNumber(), kWriteFailed);
    // The first failure has removed the new content, so a second commit has nothing to put in
    // place and must not report success.
    EXPECT_EQ(pending->commit().errorNumber(), kWriteFailed) << "again";
    // Ends the replacement before the folder is inspected and before `failing`, the host it was
    // made on, goes out of scope.
    pending.reset();
    EXPECT_EQ(*memory.file(path), "old names");
    EXPECT_EQ(sortedNames(env, "/board"),
              std::vector<std::string>{"NAMES.LST"});
  }
}

// Nine files go in and six must stay. The three removed are the two left by process 7 and the
// old-form name that is an hour old.
TEST(FileReplacementTest, OnlyLeftoversOfEndedRunsAreRemoved) {
  MemoryEnv env("/board");
  const uint64_t ended = 7;
  const uint64_t running = 8;
  // Process 8 is marked as running and 7 is not, which is the sole difference between an ended run
  // and a live one here.
  env.runningProcesses.insert(running);
  const std::string endedLeftover = replacementNameFor("NAMES.LST", ended, "0");
  const std::string endedList = replacementNameFor("ERASING.LST", ended, "1");
  const std::string ownNew =
      replacementNameFor("STATUS.DAT", env.processId(), "1");
  const std::string runningNew =
      replacementNameFor("BULLET5.ANS", running, "0");
  const std::string oldFormLeftover = ".BULLET1.ANS.new-AbC123";
  const std::string oldFormRecent = ".BULLET1.MSG.new-XyZ789";
  // The USER.LST entry has the right form and an ended process, yet stays: the form alone is not
  // enough when the name inside it is not one the predicate accepts.
  const std::vector<std::string> unrelated = {
      "NAMES.LST", "notes.txt", replacementNameFor("USER.LST", ended, "0")};
  for (const std::string& name : {endedLeftover, endedList, ownNew, runningNew,
                                  oldFormLeftover, oldFormRecent}) {
    env.writeFile(env.pathOf(name), "new content");
  }
  for (const std::string& name : unrelated)
    env.writeFile(env.pathOf(name), "x");
  // Names of the earlier form carry no process id, so age decides: 3600 seconds is old enough to
  // remove, 60 is not.
  env.secondsSinceWritten[env.pathOf(oldFormLeftover)] = 3600;
  env.secondsSinceWritten[env.pathOf(oldFormRecent)] = 60;

  removeLeftoverReplacements(env, env.pathOf("NAMES.LST"), isReplacedBoardFile);

  std::vector<std::string> expected = unrelated;
  expected.insert(expected.end(), {ownNew, runningNew, oldFormRecent});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedNames(env, "/board"), expected);
}

}  // namespace
}  // namespace bbs
