// The runner's loop and start-up on a host in memory: a stand-in DOSBox
// that lasts as long and ends as each case says, leaving the board's flag
// or not, and stand-in maintenance programs.
#include "runner/board_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/drives/drive_map.h"
#include "common/host/testing/memory_env.h"
#include "common/host/testing/memory_terminal.h"
#include "runner/runner.h"

namespace runner {
namespace {

using bbs::testing::MemoryTerminal;

constexpr int64_t kSecond = 1'000'000;

// One run of the stand-in DOSBox.
struct DosboxRun {
  int status = 0;
  bool leavesFlag = false;
  // An hour, longer than kSteadyRun, so a run that keeps this default counts as steady and a
  // failure after it is followed by the first pause again.
  int64_t lasts = 3600 * kSecond;
  // A stop request comes while it runs, and ends it with `status`.
  bool stopComes = false;
};

// A board directory in memory whose programs are stand-ins: DOSBox runs as
// `dosboxRuns` says, one after the other (no more runs: it cannot be
// started), VACATER and GAUGEBAR end with the statuses given and take the
// time given. The pauses between two starts of DOSBox are kept.
class BoardHost : public bbs::testing::MemoryEnv {
 public:
  BoardHost() : MemoryEnv("/srv/bbs/TG") {
    writeFile(pathOf("STATUS.DAT"), "status");
    // The hook captures `this` and reads the fields at the time of each call, so a test may set
    // them after construction. The object must stay where it was built: a copy's hook would still
    // change the original.
    onRunProgram = [this](const std::string& program,
                          const std::vector<std::string>&) {
      // Matched by ending, since the loop tests name /usr/bin/ and the start tests /opt/tg/bin/.
      // Any other program is taken for DOSBox.
      if (program.ends_with("vacater") || program.ends_with("gaugebar")) {
        const bool vacater = program.ends_with("vacater");
        // The time passes even when the end given says the program could not be started, which is
        // why the missing vacater case still shows 0.90 s offline.
        clock += vacater ? vacaterLasts : gaugebarLasts;
        // Set before vacater's end is handed back, so runMaintenance finds the request in its
        // first check and neither gaugebar nor the flag's removal follows.
        if (vacater && stopDuringVacater) stopRequest = true;
        return vacater ? vacaterEnd : gaugebarEnd;
      }
      // Noted before the check for runs left, so a start that fails has its entry too.
      pausesBeforeStarts.push_back(pausedSinceStart);
      pausedSinceStart = 0;
      // With no run left the start fails and keepBoardRunning returns, so a list that is too short
      // ends the test with a wrong status instead of looping for ever.
      if (dosboxRuns.empty()) {
        return ProgramEnd{false, "No such file or directory", 0};
      }
      // A copy, because erasing the first element would leave a reference to it naming the next
      // run or nothing.
      const DosboxRun run = dosboxRuns.front();
      dosboxRuns.erase(dosboxRuns.begin());
      clock += run.lasts;
      if (run.leavesFlag) writeFile(pathOf("NIGHTLY.FLG"), "x\r\n");
      if (run.stopComes) stopRequest = true;
      return ProgramEnd{true, "", run.status};
    };
  }

  // pauseUnlessStopped asks for at most 100'000 microseconds at a time, so a pause of 1 s comes as
  // ten calls; adding them up gives the whole pause.
  void pause(int64_t microseconds) override {
    pausedSinceStart += microseconds;
    MemoryEnv::pause(microseconds);
  }

  std::vector<DosboxRun> dosboxRuns;
  ProgramEnd vacaterEnd{true, "", 0};
  ProgramEnd gaugebarEnd{true, "", 0};
  // With gaugebar's 300'000 the board is offline 1'200'000 microseconds, shown as 1.2 s:
  // (1'200'000 + 50'000) / 100'000 is 12 tenths. When vacater runs alone it is 900'000, below
  // 995'000 and so in hundredths: 0.90 s.
  int64_t vacaterLasts = 900'000;
  int64_t gaugebarLasts = 300'000;
  bool stopDuringVacater = false;
  std::vector<int64_t> pausesBeforeStarts;

 private:
  int64_t pausedSinceStart = 0;
};

BoardPrograms standInPrograms() {
  return BoardPrograms{
      "dosbox", {}, "/usr/bin/vacater", {"160"}, "/usr/bin/gaugebar", {"5"}};
}

struct LoopCase {
  std::string name;
  bool flagAtStart = false;
  std::vector<DosboxRun> dosboxRuns;
  bbs::Env::ProgramEnd vacaterEnd{true, "", 0};
  bbs::Env::ProgramEnd gaugebarEnd{true, "", 0};
  bool stopDuringVacater = false;
  int expectedStatus = 0;
  std::vector<std::string> expectedPrograms;
  std::vector<std::string> expectedLines;
  bool flagKept = false;
};

// A line counts once its newline is there, so text after the last newline is dropped and empty
// output gives no lines: "a\nb\n" gives "a" and "b", with no empty third.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Each case runs the loop to its return and compares the full list of programs in order, so a
// maintenance run twice or a restart too many fails the case.
TEST(BoardLoopTest, EachEndOfDosboxIsHandledAsTheFlagAndStatusSay) {
  const DosboxRun event{0, true};
  const DosboxRun quit{0, false};
  const std::string dosbox = "dosbox";
  const std::string vacater = "/usr/bin/vacater 160";
  const std::string gaugebar = "/usr/bin/gaugebar 5";
  const std::string quitLine =
      "DOSBox ended 0 without NIGHTLY.FLG: the board was quit.";
  // Designated initialisers must follow the order of LoopCase's fields. In the cases with a stop,
  // the quit run left in the list must stay unused; a second dosbox among the programs would show
  // otherwise.
  const LoopCase cases[] = {
      {.name = "the event's flag: the maintenance once, and a restart",
       .dosboxRuns = {event, quit},
       .expectedPrograms = {dosbox, vacater, gaugebar, dosbox},
       .expectedLines = {"Nightly event: vacater ended 0, gaugebar ended 0; "
                         "the board was offline 1.2 s.",
                         quitLine}},
      {.name = "two nights: the maintenance once each",
       .dosboxRuns = {event, event, quit},
       .expectedPrograms = {dosbox, vacater, gaugebar, dosbox, vacater,
                            gaugebar, dosbox},
       .expectedLines = {"Nightly event: vacater ended 0, gaugebar ended 0; "
                         "the board was offline 1.2 s.",
                         "Nightly event: vacater ended 0, gaugebar ended 0; "
                         "the board was offline 1.2 s.",
                         quitLine}},
      {.name = "status 0 without the flag: the sysop quit",
       .dosboxRuns = {quit},
       .expectedPrograms = {dosbox},
       .expectedLines = {quitLine}},
      {.name = "the flag there at the start: the maintenance first",
       .flagAtStart = true,
       .dosboxRuns = {quit},
       .expectedPrograms = {vacater, gaugebar, dosbox},
       .expectedLines = {"Nightly event left from before the start: vacater "
                         "ended 0, gaugebar ended 0; starting the board.",
                         quitLine}},
      {.name = "vacater failing: no gaugebar, the flag gone, a restart",
       .dosboxRuns = {event, quit},
       .vacaterEnd = {true, "", 1},
       .expectedPrograms = {dosbox, vacater, dosbox},
       .expectedLines = {"Nightly event: vacater ended 1, so gaugebar was "
                         "not run; the board was offline 0.90 s.",
                         quitLine}},
      {.name = "vacater missing: no gaugebar, the flag gone, a restart",
       .dosboxRuns = {event, quit},
       .vacaterEnd = {false, "No such file or directory", 0},
       .expectedPrograms = {dosbox, vacater, dosbox},
       .expectedLines = {"Nightly event: vacater could not be started (No "
                         "such file or directory), so gaugebar was not run; "
                         "the board was offline 0.90 s.",
                         quitLine}},
      {.name = "gaugebar failing: the flag gone, a restart",
       .dosboxRuns = {event, quit},
       .gaugebarEnd = {true, "", 3},
       .expectedPrograms = {dosbox, vacater, gaugebar, dosbox},
       .expectedLines = {"Nightly event: vacater ended 0, gaugebar ended 3; "
                         "the board was offline 1.2 s.",
                         quitLine}},
      {.name = "DOSBox failing with the flag: still the event",
       .dosboxRuns = {{.status = 1, .leavesFlag = true}, quit},
       .expectedPrograms = {dosbox, vacater, gaugebar, dosbox},
       .expectedLines = {"Nightly event (DOSBox ended 1): vacater ended 0, "
                         "gaugebar ended 0; the board was offline 1.2 s.",
                         quitLine}},
      {.name = "a failure without the flag: a restart after a pause",
       .dosboxRuns = {{.status = 1}, quit},
       .expectedPrograms = {dosbox, dosbox},
       .expectedLines = {"DOSBox ended 1 without NIGHTLY.FLG; starting it "
                         "again in 1 s.",
                         quitLine}},
      {.name = "a stop while DOSBox runs: no maintenance, the flag kept",
       .dosboxRuns = {{.status = 0, .leavesFlag = true, .stopComes = true},
                      quit},
       .expectedPrograms = {dosbox},
       .expectedLines = {"Stopped as asked: DOSBox ended 0."},
       .flagKept = true},
      {.name = "a stop during vacater: no gaugebar, no restart, flag kept",
       .dosboxRuns = {event, quit},
       .vacaterEnd = {true, "", 143},
       .stopDuringVacater = true,
       .expectedPrograms = {dosbox, vacater},
       .expectedLines = {"Stopped as asked during the nightly event: vacater "
                         "ended 143; NIGHTLY.FLG is kept, so the maintenance "
                         "runs again when the board is next started."},
       .flagKept = true},
      {.name = "DOSBox that cannot be started",
       .dosboxRuns = {},
       .expectedStatus = 69,
       .expectedPrograms = {dosbox},
       .expectedLines = {"DOSBox could not be started: dosbox: No such file "
                         "or directory."}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardHost env;
    env.dosboxRuns = c.dosboxRuns;
    env.vacaterEnd = c.vacaterEnd;
    env.gaugebarEnd = c.gaugebarEnd;
    env.stopDuringVacater = c.stopDuringVacater;
    if (c.flagAtStart) env.writeFile(env.pathOf("NIGHTLY.FLG"), "x\r\n");
    MemoryTerminal terminal;
    EXPECT_EQ(keepBoardRunning(env, terminal, standInPrograms()),
              c.expectedStatus);
    EXPECT_EQ(env.programsRun, c.expectedPrograms);
    EXPECT_EQ(splitLines(terminal.output), c.expectedLines);
    EXPECT_EQ(env.file(env.pathOf("NIGHTLY.FLG")) != nullptr, c.flagKept);
  }
}

// Eight short failures give pauses of 1, 2, 4, 8, 16 and 32 s, then 60 for 64 and 60 for 120. The
// run of 61 s is over kSteadyRun, so the pause after it is 1 s again, and the next failure doubles
// that to 2 s.
TEST(BoardLoopTest, ThePauseAfterAFailureGrowsAndResetsAfterASteadyRun) {
  BoardHost env;
  const DosboxRun failsAtOnce{.status = 1, .lasts = 2 * kSecond};
  env.dosboxRuns.assign(8, failsAtOnce);
  // A run of over a minute, then failures at once again.
  env.dosboxRuns.push_back({.status = 1, .lasts = 61 * kSecond});
  env.dosboxRuns.push_back(failsAtOnce);
  env.dosboxRuns.push_back({.status = 0});
  MemoryTerminal terminal;
  EXPECT_EQ(keepBoardRunning(env, terminal, standInPrograms()), 0);
  // One entry for each start: the leading 0 belongs to the first, and entry n, counted from 0, is
  // the pause after the nth failure.
  const std::vector<int64_t> expected = {0,
                                         kSecond,
                                         2 * kSecond,
                                         4 * kSecond,
                                         8 * kSecond,
                                         16 * kSecond,
                                         32 * kSecond,
                                         60 * kSecond,
                                         60 * kSecond,
                                         kSecond,
                                         2 * kSecond};
  EXPECT_EQ(env.pausesBeforeStarts, expected);
  const std::vector<std::string> lines = splitLines(terminal.output);
  // Ten failures and the quit, one line each. ASSERT ends the test here when the count is off, so
  // lines[7] is not read past the end.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7],
            "DOSBox ended 1 without NIGHTLY.FLG; starting it again in 60 s.");
}

TEST(BoardLoopTest, AStopDuringThePauseEndsItWithoutAnotherStart) {
  struct StopInPause : BoardHost {
    // The request comes after the first step of 100'000 microseconds, so pauseUnlessStopped leaves
    // its loop with 900'000 of the 1 s still to go, and the check at the top of the main loop ends
    // the run.
    void pause(int64_t microseconds) override {
      BoardHost::pause(microseconds);
      stopRequest = true;
    }
  } stopping;
  stopping.dosboxRuns = {{.status = 1}, {.status = 0}};
  MemoryTerminal terminal;
  EXPECT_EQ(keepBoardRunning(stopping, terminal, standInPrograms()), 0);
  EXPECT_EQ(stopping.programsRun, std::vector<std::string>{"dosbox"});
  EXPECT_EQ(splitLines(terminal.output).back(),
            "Stopped as asked before DOSBox was started again.");
}

// The flag is there before the first start, so finding it shows as vacater running ahead of
// DOSBox. Its removal has to go by the host path that the lookup gave, nightly.flg, not by
// kFlagName.
TEST(BoardLoopTest, TheFlagIsFoundInAnyCaseAsDosboxNamesIt) {
  BoardHost env;
  env.writeFile(env.pathOf("nightly.flg"), "x\r\n");
  env.dosboxRuns = {{.status = 0}};
  MemoryTerminal terminal;
  EXPECT_EQ(keepBoardRunning(env, terminal, standInPrograms()), 0);
  EXPECT_EQ(env.programsRun.front(), "/usr/bin/vacater 160");
  EXPECT_EQ(env.file(env.pathOf("nightly.flg")), nullptr);
}

// Three pairs lie on either side of a change of unit or of rounding. 35'000 gives (35'000 + 5'000)
// / 10'000 = 4 hundredths; 995'000 would round to 100 hundredths and so goes to tenths, 10 of
// them; 9'950'000 would round to 100 tenths and is shown whole.
TEST(BoardLoopTest, SecondsAreShownInHundredthsThenTenthsThenWhole) {
  EXPECT_EQ(secondsText(0), "0.00 s");
  EXPECT_EQ(secondsText(35'000), "0.04 s");
  EXPECT_EQ(secondsText(994'999), "0.99 s");
  EXPECT_EQ(secondsText(995'000), "1.0 s");
  EXPECT_EQ(secondsText(1'249'999), "1.2 s");
  EXPECT_EQ(secondsText(1'250'000), "1.3 s");
  EXPECT_EQ(secondsText(9'949'999), "9.9 s");
  EXPECT_EQ(secondsText(9'950'000), "10 s");
  EXPECT_EQ(secondsText(60'000'000), "60 s");
}

// The start-up around the loop.
class StartTest : public ::testing::Test {
 protected:
  // One night's event and then a quit, so that a start that is let through runs all three programs
  // and returns 0.
  StartTest() {
    env.ownProgramFolder = "/opt/tg/bin/";
    env.dosboxRuns = {{.status = 0, .leavesFlag = true}, {.status = 0}};
  }
  int run(const std::vector<std::string>& arguments) {
    return runTelegardBoard(arguments, env, terminal);
  }
  BoardHost env;
  MemoryTerminal terminal;
};

// The two separators in a row make an empty entry, which must give no -conf of its own. -k in
// lower case reaches vacater as -K, and vacater and gaugebar are taken from the runner's own
// folder.
TEST_F(StartTest, StartsDosboxWithEachConfigurationFileAndTheOwnPrograms) {
  const std::string separator(1, bbs::configurationListSeparator());
  env.environment["DOSBOX_CONF"] =
      "/srv/bbs/dosbox.conf" + separator + separator + "modem.conf";
  EXPECT_EQ(run({"--dosbox", "/usr/local/bin/dosbox-x", "160", "5", "-k"}), 0);
  EXPECT_TRUE(env.watchingStops);
  const std::string dosbox =
      "/usr/local/bin/dosbox-x -conf /srv/bbs/dosbox.conf -conf modem.conf";
  EXPECT_EQ(env.programsRun,
            (std::vector<std::string>{dosbox, "/opt/tg/bin/vacater 160 -K",
                                      "/opt/tg/bin/gaugebar 5", dosbox}));
}

TEST_F(StartTest, WithoutDosboxConfDosboxGetsNoConfigurationFile) {
  EXPECT_EQ(run({"160", "5"}), 0);
  EXPECT_EQ(env.programsRun.front(), "dosbox");
}

TEST_F(StartTest, StillRootIsRefusedWithoutStartingAnything) {
  env.superuser = true;
  EXPECT_EQ(run({"160", "5"}), 77);
  EXPECT_EQ(env.programsRun, std::vector<std::string>{});
  EXPECT_EQ(terminal.output,
            "DOSBox is never started as root: /srv/bbs/TG belongs to root, so "
            "give the board directory to the account the board runs as "
            "(chown -R), or start telegard-board as that account; nothing was "
            "started.\n");
}

// The refusal comes from settleBoardAccount itself, not from `superuser`, and has the same status,
// 77.
TEST_F(StartTest, AnIdentityThatCannotBeTakenIsRefused) {
  struct Refusing : BoardHost {
    bool settleBoardAccount(std::string* refusal) override {
      *refusal = "The board's account cannot be taken.";
      return false;
    }
  } refusing;
  EXPECT_EQ(runTelegardBoard({"160", "5"}, refusing, terminal), 77);
  EXPECT_EQ(refusing.programsRun, std::vector<std::string>{});
}

TEST_F(StartTest, OutsideABoardDirectoryNothingIsStarted) {
  ASSERT_TRUE(env.removeFile(env.pathOf("STATUS.DAT")).ok());
  EXPECT_EQ(run({"160", "5"}), 1);
  EXPECT_EQ(env.programsRun, std::vector<std::string>{});
}

TEST_F(StartTest, AWrongCommandLineShowsTheUsageAndStartsNothing) {
  EXPECT_EQ(run({"160"}), 2);
  EXPECT_EQ(env.programsRun, std::vector<std::string>{});
  // Only the beginning is compared, since the usage goes on with further lines. The sentence is
  // readCommandLine's problem text with a lead and a full stop around it.
  EXPECT_TRUE(terminal.output.starts_with(
      "Incorrect command line: the days and the bulletin number are needed, "
      "and -K may follow.\nUsage: telegard-board [--dosbox PROGRAM] DAYS "
      "BULLETIN [-K]\n"))
      << terminal.output;
}

// With `superuser` set an ordinary start would return 77, so 0 here shows that help and version
// are answered ahead of that check.
TEST_F(StartTest, HelpAndVersionAreAnsweredBeforeAnythingElse) {
  env.superuser = true;
  EXPECT_EQ(run({"160", "5", "--help"}), 0);
  EXPECT_TRUE(terminal.output.starts_with("Usage: telegard-board"));
  terminal.output.clear();
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(terminal.output, "telegard-board 1.30\n");
  EXPECT_EQ(env.programsRun, std::vector<std::string>{});
}

}  // namespace
}  // namespace runner
