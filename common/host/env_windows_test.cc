// The host services where Windows has more to show: file attributes, hard
// and symbolic links, leftovers of runs that died, and standard output that
// is missing or goes nowhere.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <cstdlib>

#include "common/board/board_files.h"
#include "common/host/env.h"
#include "common/host/file_replacement.h"
#include "common/host/replacement_names.h"
#include "common/host/terminal.h"
#include "common/host/utf16_windows.h"
#include "common/testing/scratch_board.h"

namespace bbs {
namespace {

using testing::directoryNames;
using testing::readFile;
using testing::replaceFile;
using testing::writeFile;

// The parent test sets both variables in its own environment before it starts the child, which
// inherits them, and clears them once the child has ended. The first carries the path of the
// marker file, the second the number of a ChildOutput value.
constexpr char kChildMarkerVariable[] = "BBS_ENV_CHILD_MARKER";
constexpr char kChildOutputVariable[] = "BBS_ENV_CHILD_OUTPUT";
// What the child writes, a hundred bytes a line.
constexpr char kChildLine[] =
    "Host output of the child run, written through Terminal::writeOutput, "
    "a line one hundred bytes long.\n";

DWORD attributesOf(const std::string& path) {
  return ::GetFileAttributesW(toUtf16(path).c_str());
}

// SetFileAttributesW replaces the whole set instead of adding to it, so passing
// FILE_ATTRIBUTE_NORMAL alone clears Hidden, System and Read-only together.
bool setAttributes(const std::string& path, DWORD attributes) {
  return ::SetFileAttributesW(toUtf16(path).c_str(), attributes) != 0;
}

DWORD linkCount(const std::string& path) {
  // Zero access rights are enough to query a file's information, and sharing everything keeps this
  // handle from clashing with others open on the same file.
  const HANDLE file =
      ::CreateFileW(toUtf16(path).c_str(), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  return info.nNumberOfLinks;
}

std::wstring thisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the length it wrote without the closing zero, so the resize cuts the unused
  // zeros off the buffer.
  path.resize(::GetModuleFileNameW(nullptr, path.data(),
                                   static_cast<DWORD>(path.size())));
  return path;
}

// Starts this test program again with `arguments`, standard output
// `output` (inherited; null for none).
PROCESS_INFORMATION startThisProgram(const std::wstring& arguments,
                                     HANDLE output, DWORD creationFlags = 0) {
  // With no application name given, CreateProcessW takes the program from the first word of the
  // command line, so the path is quoted in case it holds spaces. The string cannot be const, as
  // the call may write into the buffer.
  std::wstring commandLine = L"\"" + thisProgram() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // This flag makes the child take all three standard handles from `startup`. Error and input are
  // therefore passed on by hand, or they would be missing along with a null output.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // TRUE lets the child inherit every handle marked inheritable, not just the three above. A
  // caller that wants a handle kept from the child must clear its inherit flag first.
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        creationFlags, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start this test program again";
  }
  return process;
}

// Waits without a time limit and then closes both handles, so it may be called once for each
// process. A child started suspended has to be resumed or terminated before this, or the wait does
// not end.
DWORD waitForExit(const PROCESS_INFORMATION& process) {
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return exitCode;
}

// The process number of a run that has ended.
DWORD endedProcessId() {
  const PROCESS_INFORMATION process =
      startThisProgram(L"--gtest_list_tests", nullptr);
  waitForExit(process);
  // The number is a plain value in the structure and stays readable after waitForExit has closed
  // the handles.
  return process.dwProcessId;
}

// Each case replaces a file that carries special attributes and expects the new content under the
// same attributes, with no helper file left in the folder.
TEST(WindowsEnvTest, ReplacementKeepsTheFilesAttributes) {
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"hidden, system and archive",
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
  };
  // Archive is left out because the system sets that bit itself when a file is written. The third
  // case thus compares 0x26 & 0x7 = 0x6, Hidden and System. Read-only is included to show that the
  // replacement does not gain it.
  constexpr DWORD kCompared =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory board;
    const std::string path = board / "STATUS.DAT";
    writeFile(path, "old status");
    ASSERT_TRUE(setAttributes(path, c.attributes));
    // Checks that the bits were really stored before anything is replaced. Otherwise a file system
    // that drops them would look like a replacement that lost them.
    if ((attributesOf(path) & kCompared) != (c.attributes & kCompared)) {
      GTEST_SKIP() << "this file system keeps no Hidden or System bits";
    }
    ASSERT_TRUE(replaceFile(path, "new status").ok());
    EXPECT_EQ(readFile(path), "new status");
    EXPECT_EQ(attributesOf(path) & kCompared, c.attributes & kCompared);
    EXPECT_EQ(directoryNames(board.path()),
              std::vector<std::string>{"STATUS.DAT"});
    setAttributes(path, FILE_ATTRIBUTE_NORMAL);
  }
}

// Tries the three ways to a read-only file: preparing a replacement, opening it in place and
// asking beforehand. Each must give error 5, access denied, and the content, the attribute and the
// folder listing must stay as they were.
TEST(WindowsEnvTest, ReadOnlyFileIsRefusedAndLeftAlone) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  writeFile(path, "old names");
  ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<PendingReplacement> pending;
  EXPECT_EQ(prepareFileReplacement(*Env::Default(), path, "new names", &pending)
                .errorNumber(),
            5);
  // A refused preparation hands no object to the caller, so there is nothing to commit or discard.
  EXPECT_EQ(pending, nullptr);
  // Refused as well when opened in place, and found beforehand.
  std::unique_ptr<HostFile> file;
  EXPECT_EQ(Env::Default()->openExisting(path, &file).errorNumber(), 5);
  std::string reason;
  EXPECT_EQ(checkFileReplaceable(*Env::Default(), path, &reason).errorNumber(),
            5);
  EXPECT_EQ(reason, "read-only");
  EXPECT_EQ(readFile(path), "old names");
  EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
  // DeleteFileW refuses a read-only file, so the bit is cleared before `board` goes out of scope.
  setAttributes(path, FILE_ATTRIBUTE_NORMAL);
}

// A file another program holds open without letting it be deleted (as an
// ordinary fopen does) cannot be replaced by ReplaceFileW: that is found
// before anything changes. Shared for deleting too, it can.
TEST(WindowsEnvTest, AFileHeldOpenIsFoundInUseBeforehand) {
  testing::ScratchDirectory board;
  const std::string path = board / "BULLET5.MSG";
  writeFile(path, "old bulletin");
  struct Case {
    DWORD sharing;
    bool replaceable;
  };
  // As numbers the two sharing modes are 3 and 7; they differ only in FILE_SHARE_DELETE (4), which
  // alone decides whether the file counts as replaceable.
  const Case cases[] = {
      {FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
  };
  for (const Case& c : cases) {
    const HANDLE held =
        ::CreateFileW(toUtf16(path).c_str(), GENERIC_READ, c.sharing, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string reason;
    // The answer is taken while the handle is open. The handle is closed before the checks, so the
    // next case starts with a file nobody holds.
    const Outcome outcome =
        checkFileReplaceable(*Env::Default(), path, &reason);
    ::CloseHandle(held);
    EXPECT_EQ(outcome.ok(), c.replaceable) << c.sharing;
    if (!c.replaceable) {
      EXPECT_EQ(outcome.errorNumber(), 5);
      EXPECT_EQ(reason, "in use by another program");
    }
  }
  EXPECT_EQ(readFile(path), "old bulletin");
}

// NAMES.LST with a second name, BACKUP.LST, for the same file.
struct HardLinkedBoard {
  // Must stay the first member: the two paths below are built from it, and members are initialized
  // in the order they are declared.
  testing::ScratchDirectory board;
  std::string path = board / "NAMES.LST";
  std::string otherName = board / "BACKUP.LST";

  // Returns false when the link cannot be made, for instance on a file system without hard links;
  // the tests then skip themselves.
  bool make(const std::string& contents) {
    writeFile(path, contents);
    return ::CreateHardLinkW(toUtf16(otherName).c_str(), toUtf16(path).c_str(),
                             nullptr) != 0;
  }
};

// The file disappears between prepare and commit. ReplaceFileW needs an existing file to replace,
// so commit has to cope with the missing one and still put the new content under the old name.
TEST(WindowsEnvTest, FileRemovedBeforeTheCommitStillGetsTheNewContent) {
  testing::ScratchDirectory board;
  const std::string path = board / "NAMES.LST";
  writeFile(path, "old names");
  std::unique_ptr<PendingReplacement> pending;
  ASSERT_TRUE(
      prepareFileReplacement(*Env::Default(), path, "new names", &pending)
          .ok());
  ASSERT_TRUE(::DeleteFileW(toUtf16(path).c_str()));
  EXPECT_TRUE(pending->commit().ok());
  // The object is destroyed before the folder is listed, so the listing shows what remains after
  // its cleanup as well.
  pending.reset();
  EXPECT_EQ(readFile(path), "new names");
  EXPECT_EQ(directoryNames(board.path()),
            std::vector<std::string>{"NAMES.LST"});
}

// Renaming a new file over one name would part it from the other, which would keep the old
// content. The rewrite must therefore go into the file itself, and both names must show it.
TEST(WindowsEnvTest, HardLinkedFileIsRewrittenInPlace) {
  const std::string old = "old names, twenty-nine bytes";
  // The lengths matter because the old bytes are overwritten: "new" must leave exactly 3 bytes
  // with no tail of the old text, the empty case must leave none, and 70000 bytes must make the
  // file grow.
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {
      {"shorter", "new"},
      {"as long", std::string(old.size(), 'n')},
      {"longer", std::string(70000, 'n')},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HardLinkedBoard linked;
    if (!linked.make(old)) GTEST_SKIP() << "no hard links on this host";
    ASSERT_TRUE(replaceFile(linked.path, c.contents).ok());
    EXPECT_EQ(readFile(linked.path), c.contents);
    EXPECT_EQ(readFile(linked.otherName), c.contents);
    // Two links show that both names still belong to one file. Equal contents alone would not
    // prove it, since two separate files could hold the same text.
    EXPECT_EQ(linkCount(linked.path), 2u);
    EXPECT_EQ(directoryNames(linked.board.path()),
              (std::vector<std::string>{"BACKUP.LST", "NAMES.LST"}));
  }
}

// Prepares a rewrite of a hard-linked file and drops it without a commit. Preparing must not touch
// the file yet, and dropping must leave both names with the old content and no helper file behind.
TEST(WindowsEnvTest, DiscardedInPlaceRewriteLeavesTheFileAsItWas) {
  HardLinkedBoard linked;
  if (!linked.make("old names")) GTEST_SKIP() << "no hard links on this host";
  {
    std::unique_ptr<PendingReplacement> pending;
    ASSERT_TRUE(prepareFileReplacement(*Env::Default(), linked.path,
                                       std::string(5000, 'n'), &pending)
                    .ok());
    // Still before any commit: the 5000 new bytes must not have reached the file, although this
    // kind of file is rewritten in place.
    EXPECT_EQ(readFile(linked.path), "old names");
  }
  EXPECT_EQ(readFile(linked.path), "old names");
  EXPECT_EQ(readFile(linked.otherName), "old names");
  EXPECT_EQ(directoryNames(linked.board.path()),
            (std::vector<std::string>{"BACKUP.LST", "NAMES.LST"}));
}

// Replacing through a link must change the target's content and keep the link a link. Putting a
// new file over the link's own name would leave the target in DATA with the old status.
TEST(WindowsEnvTest, SymbolicLinkIsFollowedAndStays) {
  testing::ScratchDirectory board;
  testing::makeDirectories(board / "DATA");
  const std::string target = board / "DATA/STATUS.DAT";
  const std::string link = board / "STATUS.DAT";
  writeFile(target, "old status");
  // The target is spelled with backslashes because the text is stored in the link, where forward
  // slashes are not converted. The flag lets an ordinary user make the link where the system is
  // set to permit that.
  const bool made = ::CreateSymbolicLinkW(
      toUtf16(link).c_str(),
      toUtf16(board.path() + "\\DATA\\STATUS.DAT").c_str(),
      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!made) GTEST_SKIP() << "this host gives no right to make symbolic links";
  // GetFileAttributesW reports on the link itself and not on its target, so the reparse point bit
  // tells whether a link is really there.
  const DWORD linkAttributes = attributesOf(link);
  if (linkAttributes == INVALID_FILE_ATTRIBUTES ||
      (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    // Wine 8 reports success and makes nothing.
    GTEST_SKIP() << "this host says it made a symbolic link but shows none";
  }
  ASSERT_TRUE(replaceFile(link, "new status").ok());
  EXPECT_EQ(readFile(target), "new status");
  EXPECT_EQ(readFile(link), "new status");
  EXPECT_NE(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(directoryNames(board.path()),
            (std::vector<std::string>{"DATA", "STATUS.DAT"}));
  // The folder of the target is checked too, since a helper file could have been left beside the
  // target instead of beside the link.
  EXPECT_EQ(directoryNames(board / "DATA"),
            std::vector<std::string>{"STATUS.DAT"});
}

// While it lives, folder `folder` refuses new files to everybody, by an
// entry put first in its access list; the old list comes back after.
class FolderRefusingNewFiles {
 public:
  // A step that fails returns early with applied_ still false. The destructor then restores
  // nothing and only frees what was obtained, and refuses() shows the caller that the folder still
  // takes files.
  explicit FolderRefusingNewFiles(const std::string& folder)
      : path_(toUtf16(folder)) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0,
                                    0, 0, 0, &everybody_) ||
        ::GetNamedSecurityInfoW(
            path_.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
            nullptr, &oldList_, nullptr, &descriptor_) != ERROR_SUCCESS) {
      return;
    }
    EXPLICIT_ACCESSW refusal{};
    // Only adding files to the folder is denied. Writing to a file already in it stays allowed,
    // which is what makes a rewrite in place possible.
    refusal.grfAccessPermissions = FILE_ADD_FILE;
    refusal.grfAccessMode = DENY_ACCESS;
    // The entry applies to the folder alone and is not passed on to the files in it.
    refusal.grfInheritance = NO_INHERITANCE;
    refusal.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    refusal.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries a pointer to the SID, not a name, hence the cast.
    refusal.Trustee.ptstrName = static_cast<LPWSTR>(everybody_);
    PACL list = nullptr;
    if (::SetEntriesInAclW(1, &refusal, oldList_, &list) != ERROR_SUCCESS) {
      return;
    }
    applied_ = ::SetNamedSecurityInfoW(path_.data(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, list, nullptr) == ERROR_SUCCESS;
    ::LocalFree(list);
  }
  ~FolderRefusingNewFiles() {
    if (applied_) {
      ::SetNamedSecurityInfoW(path_.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              oldList_, nullptr);
    }
    // Freed only after the old list has been put back, because oldList_ points into this block.
    // For the same reason oldList_ is not freed on its own.
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
    if (everybody_ != nullptr) ::FreeSid(everybody_);
  }

  // Whether a new file made now is refused, as it should be.
  bool refuses() const {
    const std::wstring probe = path_ + L"\\PROBE";
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    ::CloseHandle(file);
    ::DeleteFileW(probe.c_str());
    return false;
  }

 private:
  std::wstring path_;
  PSID everybody_ = nullptr;
  PACL oldList_ = nullptr;  // inside descriptor_
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  bool applied_ = false;
};

TEST(WindowsEnvTest, FolderThatTakesNoNewFileGetsTheFileRewrittenInPlace) {
  testing::ScratchDirectory board;
  const std::string folder = board / "BULLETIN";
  testing::makeDirectories(folder);
  const std::string path = folder + "/BULLET1.ANS";
  writeFile(path, "old bulletin");
  // Declared outside the block so that it outlives `refusing`. The old access list is back before
  // the checks run, also when one of them fails or the test is skipped.
  Outcome outcome;
  {
    FolderRefusingNewFiles refusing(folder);
    if (!refusing.refuses()) {
      GTEST_SKIP() << "this host does not hold folders to their access lists";
    }
    outcome = replaceFile(path, "new bulletin, longer than before");
  }
  ASSERT_TRUE(outcome.ok()) << outcome.errorNumber();
  EXPECT_EQ(readFile(path), "new bulletin, longer than before");
  EXPECT_EQ(directoryNames(folder), std::vector<std::string>{"BULLET1.ANS"});
}

// Sets up files in the folder of NAMES.LST and expects just two to go: the replacement file of an
// ended run, and the old-form one last written an hour ago. Those of live runs, the recent
// old-form one and the unrelated files must stay.
TEST(WindowsEnvTest, LeftoversOfEndedRunsAreRemoved) {
  testing::ScratchDirectory board;
  const DWORD ended = endedProcessId();
  // A run still going on that is not this one: a copy of this program
  // held before it starts.
  const PROCESS_INFORMATION running =
      startThisProgram(L"--gtest_list_tests", nullptr, CREATE_SUSPENDED);
  const std::string ownPid = std::to_string(::GetCurrentProcessId());
  const std::string endedLeftover = replacementNameFor("NAMES.LST", ended, "0");
  const std::string ownNew =
      replacementNameFor("STATUS.DAT", ::GetCurrentProcessId(), "1");
  const std::string runningNew =
      replacementNameFor("BULLET5.ANS", running.dwProcessId, "0");
  // The old form carries no process number that could be checked against running programs. These
  // two differ in age: one is set back an hour below, the other keeps the time of its writing just
  // now.
  const std::string oldFormLeftover = ".BULLET1.ANS.new-AbC123";
  const std::string oldFormRecent = ".BULLET1.MSG.new-XyZ789";
  // The last name has the right form and belongs to an ended run, yet it must stay, because
  // USER.LST is not among the files isReplacedBoardFile accepts.
  const std::vector<std::string> unrelated = {
      "NAMES.LST", "notes.txt", ".NAMES.LST.bak",
      replacementNameFor("USER.LST", ended, "0")};
  for (const std::string& name :
       {endedLeftover, ownNew, runningNew, oldFormLeftover, oldFormRecent}) {
    writeFile(board / name, "new content");
  }
  for (const std::string& name : unrelated) writeFile(board / name, "x");
  // Last written an hour ago.
  const HANDLE old = ::CreateFileW(
      toUtf16(board / oldFormLeftover).c_str(), FILE_WRITE_ATTRIBUTES, 0,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count steps of 100 nanoseconds, ten million to the second, so an hour is 3600 *
  // 10,000,000 = 36,000,000,000 steps. The subtraction is done on the joined 64-bit value so that
  // it borrows correctly between the halves.
  time.QuadPart -= 3600ull * 10'000'000;
  const FILETIME hourAgo{time.LowPart, time.HighPart};
  ASSERT_TRUE(::SetFileTime(old, nullptr, nullptr, &hourAgo));
  ::CloseHandle(old);

  removeLeftoverReplacements(*Env::Default(), board / "NAMES.LST",
                             isReplacedBoardFile);

  ::TerminateProcess(running.hProcess, 0);
  // The suspended child would not end by itself, so it is terminated first. That happens only
  // after the cleanup, which had to find it alive.
  waitForExit(running);
  std::vector<std::string> expected = unrelated;
  expected.insert(expected.end(), {ownNew, runningNew, oldFormRecent});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directoryNames(board.path()), expected);
}

// What the child run of DISABLED_WritesStandardOutput is given as its
// standard output.
enum class ChildOutput { kNone, kInvalid, kClosedPipe };

// For each kind of unusable output a child run writes 300000 bytes through the host. It must end
// with code 0 and leave its marker, and none of its lines may turn up in the pipe it was started
// with.
TEST(WindowsEnvTest, MissingOrClosedStandardOutputNeverEndsTheRun) {
  const struct {
    const char* name;
    ChildOutput output;
  } cases[] = {
      {"no handle", ChildOutput::kNone},
      {"an invalid handle", ChildOutput::kInvalid},
      {"a pipe nobody reads", ChildOutput::kClosedPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch;
    const std::string marker = scratch / "DONE";
    ::SetEnvironmentVariableA(kChildMarkerVariable, marker.c_str());
    ::SetEnvironmentVariableA(
        kChildOutputVariable,
        std::to_string(static_cast<int>(c.output)).c_str());
    // Standard output the child was started with: read here when the
    // child drops it itself, read by nobody otherwise.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Both ends are made inheritable, and the read end then loses that flag. Otherwise the child
    // would hold a reader of its own pipe, and the case of a pipe nobody reads would not arise.
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    if (c.output == ChildOutput::kClosedPipe) {
      ::CloseHandle(readEnd);
      readEnd = nullptr;
    }
    // Both switches are needed: the DISABLED_ prefix keeps the test out of ordinary runs, and the
    // filter keeps the child from running the whole program, this test included.
    const PROCESS_INFORMATION child = startThisProgram(
        L"--gtest_also_run_disabled_tests "
        L"--gtest_filter=WindowsEnvChild.DISABLED_WritesStandardOutput",
        writeEnd);
    ::CloseHandle(writeEnd);
    // May hold the test framework's own progress lines, so the check below searches for the host's
    // line, without its newline, instead of expecting nothing at all.
    std::string captured;
    if (readEnd != nullptr) {
      char buffer[4096];
      DWORD got = 0;
      // The loop ends when the last write end closes, which is why the parent has closed its own
      // copy first. Reading comes before waiting for the exit, since a full pipe would block the
      // child and neither side would go on.
      while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) &&
             got > 0) {
        captured.append(buffer, got);
      }
      ::CloseHandle(readEnd);
    }
    const DWORD exitCode = waitForExit(child);
    ::SetEnvironmentVariableA(kChildMarkerVariable, nullptr);
    ::SetEnvironmentVariableA(kChildOutputVariable, nullptr);
    // Nothing of the host's output went anywhere but the handle it had.
    EXPECT_EQ(captured.find(std::string(kChildLine, sizeof kChildLine - 2)),
              std::string::npos);
    EXPECT_EQ(exitCode, 0u);
    // 3000 lines of 100 bytes each. The child writes the marker as its last step, so the right
    // text shows that it got through all its output.
    EXPECT_EQ(readFile(marker), "written 300000 bytes");
  }
}

// Run only as the child of the test above: writes a good deal through the
// host's standard output and, having come through, leaves a marker.
TEST(WindowsEnvChild, DISABLED_WritesStandardOutput) {
  const char* marker = std::getenv(kChildMarkerVariable);
  const char* output = std::getenv(kChildOutputVariable);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(output, nullptr);
  // Before the host first looks at its standard output.
  switch (static_cast<ChildOutput>(std::atoi(output))) {
    case ChildOutput::kNone:
      ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
      break;
    case ChildOutput::kInvalid:
      ::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
      break;
    case ChildOutput::kClosedPipe:
      break;
  }
  Terminal& terminal = *Terminal::Default();
  // None of the three outputs is a console, so the host must not take it for one.
  EXPECT_FALSE(terminal.outputIsTerminal());
  terminal.setInterruptText("\x1b[0m\n");
  size_t written = 0;
  for (int i = 0; i < 3000; ++i) {
    terminal.writeOutput(kChildLine);
    // The array's size counts the closing zero, so 100 bytes are added for each line. This is what
    // was handed to the terminal, whether or not it arrived anywhere.
    written += sizeof kChildLine - 1;
    // Flushes on 30 of the 3000 rounds, so the unusable output is met early and writing has to go
    // on after it.
    if (i % 100 == 0) terminal.flushOutput();
  }
  terminal.flushOutput();
  writeFile(marker, "written " + std::to_string(written) + " bytes");
}

// A read asked for more than one ReadFile may move (over 4 GB into a
// buffer that big) still reads the whole file, not the few bytes left when
// its length is cut to 32 bits. The buffer is committed but never touched
// past the file's ten bytes, so it takes no memory beyond a page.
TEST(WindowsEnvTest, AReadLongerThanOneCallReadsTheWholeFile) {
  if (sizeof(size_t) < 8) GTEST_SKIP() << "a 32-bit host reads no more";
  testing::ScratchDirectory board;
  const std::string path = board / "USER.LST";
  writeFile(path, "0123456789");
  // That is 4294967301 bytes. Cut to 32 bits it becomes 5, and a single read of that length would
  // return "01234" instead of all ten bytes.
  const size_t length = (size_t{1} << 32) + 5;
  void* buffer =
      ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (buffer == nullptr) GTEST_SKIP() << "no room to commit a 4 GB buffer";
  std::unique_ptr<HostFile> file;
  ASSERT_TRUE(Env::Default()->openForReading(path, &file).ok());
  size_t got = 0;
  const Outcome read =
      file->readAt(0, length, static_cast<uint8_t*>(buffer), &got);
  EXPECT_TRUE(read.ok());
  // Reaching the end of the file early is no error: the read succeeds and reports the ten bytes
  // there were.
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer), got), "0123456789");
  ::VirtualFree(buffer, 0, MEM_RELEASE);
}

// A folder a run holds cannot be renamed or removed by any program until
// the run lets it go; files in it may still be made and renamed.
TEST(WindowsEnvTest, AHeldFolderStaysWhereItIs) {
  testing::ScratchDirectory root;
  const std::string folder = root / "DATA";
  testing::makeDirectories(folder);
  Env& env = *Env::Default();
  std::unique_ptr<FolderHold> hold = env.holdFolder(folder);
  ASSERT_NE(hold, nullptr);
  const std::wstring from = toUtf16(folder);
  const std::wstring to = toUtf16(root / "ELSEWHERE");
  // Wine keeps no folder from being moved, whoever holds it open.
  const bool underWine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"),
                                          "wine_get_version") != nullptr;
  // The folder is still empty at this point, so the refused removal can only come from the hold
  // and not from files inside.
  if (!underWine) {
    EXPECT_FALSE(::MoveFileW(from.c_str(), to.c_str()));
    EXPECT_FALSE(::RemoveDirectoryW(from.c_str()));
  }
  std::unique_ptr<HostFile> file;
  ASSERT_TRUE(env.createNewFile(folder + "\\NEW", nullptr, &file).ok());
  // The new file is closed before it is renamed, so no open handle on it can stand in the way.
  file.reset();
  bool refused = false;
  EXPECT_TRUE(
      env.renameFile(folder + "\\NEW", folder + "\\OLD", true, &refused).ok());
  // The same move that was refused above must now succeed, which shows that the hold was the only
  // obstacle and that releasing it gives the folder back.
  hold.reset();
  EXPECT_TRUE(::MoveFileW(from.c_str(), to.c_str()));
}

}  // namespace
}  // namespace bbs
