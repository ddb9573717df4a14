#include "common/exit_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/outcome.h"

namespace bbs {
namespace {

// The statuses a manual page's EXIT STATUS section lists: the numbers of
// each tag, the line after a ".TP" (".B 75", ".BR 3 \", \" 5 ...").
std::set<int> listedStatuses(const std::string& page) {
  std::set<int> listed;
  std::istringstream lines(page.substr(page.find("\n.SH EXIT STATUS\n") + 1));
  std::string line;
  std::getline(lines, line);  // the heading
  bool tag = false;
  while (std::getline(lines, line) && !line.starts_with(".SH ")) {
    if (tag) {
      std::istringstream words(line);
      for (std::string word; words >> word;) {
        if (word.find_first_not_of("0123456789") == std::string::npos) {
          listed.insert(std::stoi(word));
        }
      }
    }
    tag = line == ".TP";
  }
  return listed;
}

// Every status a program can end with is in its manual page, and the page
// lists no other.
TEST(ExitStatusTest, EachManualPageListsEveryStatusOfItsProgram) {
  const std::set<int> purgeAndBulletin = {
      kSucceeded,    kBoardFileUnusable, kUsageShown,
      kPathNotFound, kAccessDenied,      kReadPastEnd,
      kWriteFailed,  kBoardBusy,         kNotBoardAccount};
  const struct {
    const char* page;
    std::set<int> statuses;
  } cases[] = {
      {"vacater", purgeAndBulletin},
      {"gaugebar", purgeAndBulletin},
      {"telegard-board",
       {kSucceeded, kBoardFileUnusable, kUsageShown, kProgramNotStarted,
        kFlagNotRemoved, kNotBoardAccount}},
  };
  for (const auto& c : cases) {
    std::ifstream file(std::string(SOURCE_DIRECTORY) + "/man/" + c.page +
                       ".1.in");
    if (!file) GTEST_SKIP() << "the sources cannot be read from here";
    std::ostringstream page;
    page << file.rdbuf();
    EXPECT_EQ(listedStatuses(page.str()), c.statuses) << c.page;
  }
}

}  // namespace
}  // namespace bbs
