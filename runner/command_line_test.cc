#include "runner/command_line.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

struct LineCase {
  std::vector<std::string> arguments;
  // Empty when the line is wrong.
  std::string dosbox;
  std::vector<std::string> vacater;
  std::vector<std::string> gaugebar;
};

TEST(RunnerCommandLineTest, ReadsTheLineAsVacaterAndGaugebarTakeTheirParts) {
  const LineCase cases[] = {
      {{"160", "5"}, "dosbox", {"160"}, {"5"}},
      {{"160", "5", "-K"}, "dosbox", {"160", "-K"}, {"5"}},
      {{"160", "5", "-k"}, "dosbox", {"160", "-K"}, {"5"}},
      {{"--dosbox", "/opt/dosbox", "160", "5"}, "/opt/dosbox", {"160"}, {"5"}},
      {{"160", "5", "--dosbox=dosbox-x"}, "dosbox-x", {"160"}, {"5"}},
      {{"160", "123"}, "dosbox", {"160"}, {"123"}},
      {{"160", "AB"}, "dosbox", {"160"}, {"AB"}},
      // Wrong lines.
      {{}, "", {}, {}},
      {{"160"}, "", {}, {}},
      {{"days", "5"}, "", {}, {}},
      {{"40000", "5"}, "", {}, {}},
      {{"160", "../x"}, "", {}, {}},
      {{"160", ""}, "", {}, {}},
      {{"160", "5", "-P"}, "", {}, {}},
      {{"160", "5", "-K", "x"}, "", {}, {}},
      {{"160", "5", "--dosbox"}, "", {}, {}},
      {{"--dosbox=", "160", "5"}, "", {}, {}},
      {{"--dosbox", "a", "--dosbox", "b", "160", "5"}, "", {}, {}},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    RunnerSettings settings;
    std::string problem;
    const bool read = readCommandLine(c.arguments, &settings, &problem);
    ASSERT_EQ(read, !c.dosbox.empty()) << problem;
    if (!read) {
      EXPECT_FALSE(problem.empty());
      continue;
    }
    EXPECT_EQ(settings.dosbox, c.dosbox);
    EXPECT_EQ(settings.vacaterArguments, c.vacater);
    EXPECT_EQ(settings.gaugebarArguments, c.gaugebar);
  }
}

}  // namespace
}  // namespace runner
