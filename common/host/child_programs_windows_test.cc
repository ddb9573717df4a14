// Programs started through the host on Windows: the command line that
// carries their arguments, their statuses, and the program's own folder.
#include "common/host/child_programs_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/host/env.h"

namespace bbs {
namespace {

// Checks the quoting by a round trip: commandLineOf joins the words, Windows' own parser splits
// them, and the two lists must match, count included.
TEST(ChildProgramsTest, TheCommandLineGivesBackEachArgumentAsItIs) {
  // The harder words stand second because the parser reads the first, the program's name, without
  // backslash escapes. In the seventh case the two backslashes before the quote become five, 2 * 2
  // + 1.
  const std::vector<std::vector<std::wstring>> cases = {
      {L"dosbox.exe", L"-conf", L"C:\\Board\\dosbox.conf"},
      {L"C:\\Program Files\\DOSBox\\DOSBox.exe", L"-conf", L"a b.conf"},
      {L"x", L""},
      {L"x", L"say \"hi\""},
      {L"x", L"C:\\trailing\\"},
      {L"x", L"C:\\trailing space\\"},
      {L"x", L"back\\\\\"quote"},
      {L"x", L"tab\there"},
  };
  for (const std::vector<std::wstring>& words : cases) {
    const std::wstring line = commandLineOf(words);
    int count = 0;
    LPWSTR* parsed = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    // Copies the words out, since the parsed array and its strings are one block that LocalFree
    // releases.
    std::vector<std::wstring> back(parsed, parsed + count);
    ::LocalFree(parsed);
    EXPECT_EQ(back, words);
  }
}

TEST(ChildProgramsTest, AProgramsEndIsItsExitCode) {
  Env& env = *Env::Default();
  // A bare name works because CreateProcessW gets no application name and searches for the line's
  // first word.
  const Env::ProgramEnd ended = env.runProgram("cmd.exe", {"/c", "exit 3"});
  ASSERT_TRUE(ended.started) << ended.failure;
  EXPECT_EQ(ended.status, 3);
  const Env::ProgramEnd missing =
      env.runProgram("C:\\nonexistent\\dosbox.exe", {});
  EXPECT_FALSE(missing.started);
  // The message's wording follows the system's language, so only its presence is checked.
  EXPECT_FALSE(missing.failure.empty());
}

TEST(ChildProgramsTest, TheProgramFolderHoldsTheRunningProgram) {
  const std::string folder = Env::Default()->programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_EQ(Env::Default()->entryKind(folder + "common_tests.exe"),
            EntryKind::kFile);
}

}  // namespace
}  // namespace bbs
