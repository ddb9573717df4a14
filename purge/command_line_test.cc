/*
 * Checks how the purge's arguments are read, at two levels. Two tables of spellings, accepted and
 * refused, go one argument at a time through isPreviewRequest; a third table of whole argument
 * lists, days first, goes through requestedMode, which itself asks isPreviewRequest about what
 * follows the days. The tests share only the dash constants and with(), so they can run in any
 * order.
 */
#include "purge/command_line.h"

#include <gtest/gtest.h>

namespace purge {
namespace {

// En dash, em dash, minus sign, full-width hyphen-minus, small
// hyphen-minus, hyphen, horizontal bar, small em dash, figure dash,
// non-breaking hyphen.
constexpr const char* kEnDash = "\xe2\x80\x93";
constexpr const char* kEmDash = "\xe2\x80\x94";
constexpr const char* kMinus = "\xe2\x88\x92";
constexpr const char* kFullWidth = "\xef\xbc\x8d";
constexpr const char* kSmallHyphen = "\xef\xb9\xa3";
constexpr const char* kHyphen = "\xe2\x80\x90";
constexpr const char* kBar = "\xe2\x80\x95";
constexpr const char* kSmallEmDash = "\xef\xb9\x98";
constexpr const char* kFigureDash = "\xe2\x80\x92";
constexpr const char* kNonBreaking = "\xe2\x80\x91";

// `dash` becomes a std::string first because two character pointers cannot be added.
std::string with(const char* dash, const char* rest) {
  return std::string(dash) + rest;
}

TEST(PreviewRequestTest, EverySpellingIsAPreview) {
  // Dashes are folded before the prefix is cut, so two en dashes count as "--", and one inside
  // "dry-run" matches too. "-KP" passes as the body "kp": only the letters p, n and k, with a p
  // among them.
  const std::string requests[] = {
      "-P", "-p", "-n", "-N", "--dry-run", "--DRY-RUN", "-dry-run", "-Dry-Run",
      "--preview", "--Preview", "-preview", "/P", "/p", "/n", "/dry-run",
      "/PREVIEW", "-KP", "-PK", "-kp", "/kp", "/KP", "-kn", "--p", "--dryrun",
      "--dry_run", "dry-run", "preview", "PREVIEW",
      // A word processor's dashes, alone or doubled.
      with(kEnDash, "dry-run"), with(kEmDash, "dry-run"), with(kEnDash, "P"),
      with(kMinus, "p"), with(kFullWidth, "n"), with(kSmallHyphen, "KP"),
      with(kHyphen, "preview"), with(kBar, "P"), with(kSmallEmDash, "p"),
      with(kFigureDash, "P"), with(kNonBreaking, "p"),
      std::string(kEnDash) + kEnDash + "dry-run",
      std::string("-") + kEnDash + "preview",
      std::string("--dry") + kEnDash + "run",
      // From a script or crontab saved with CR LF line ends, or quoted.
      "-P\r", "--dry-run\r\n", " -p ", "\t/P"};
  for (const std::string& request : requests) {
    EXPECT_TRUE(isPreviewRequest(request)) << request;
  }
}

TEST(PreviewRequestTest, OtherArgumentsAreNoPreview) {
  // Near misses, by the rule that refuses them: "P" has no prefix; "---P" loses two dashes and
  // keeps "-p"; "-KK" and "-K\r" hold no P or N; "- P" keeps a blank inside, where trimming does
  // not reach.
  const std::string others[] = {
      "-K", "-k", "/K", "/k", "-KK", "-kill", "K", "P", "p", "n", "-", "--",
      "/", "", "No", "---P", "//P", "-P-", "-Pa", "-x", "-dry", "-run",
      "dry-run-", "-previews", "-help", "--version", "160", "-5",
      with(kEnDash, "K"), with(kEnDash, ""),
      // Another character than a dash in front.
      "+P", "\\P", "=P", std::string("\xc2\xad") + "P", " ", "\r", "- P",
      "-K\r"};
  for (const std::string& other : others) {
    EXPECT_FALSE(isPreviewRequest(other)) << other;
  }
}

TEST(RequestedModeTest, APreviewAnywhereAfterTheDaysWinsOverKill) {
  using Arguments = std::vector<std::string>;
  struct Case {
    Arguments arguments;
    ScanMode mode;
  };
  // Kill needs exactly "-K" or "-k" in second place, with no folding of dashes, so "/K", an en
  // dash before K, or "-K" in third place gives a plain purge. The empty list must not reach the
  // search that starts after the days.
  const Case cases[] = {
      {{"160"}, ScanMode::kDelete},
      {{"160", "-K"}, ScanMode::kKill},
      {{"160", "-k"}, ScanMode::kKill},
      {{"160", "-K", "extra"}, ScanMode::kKill},
      {{"160", "/K"}, ScanMode::kDelete},
      {{"160", "-kill"}, ScanMode::kDelete},
      {{"160", "K"}, ScanMode::kDelete},
      {{"160", "extra", "-K"}, ScanMode::kDelete},
      {{"160", with(kEnDash, "K")}, ScanMode::kDelete},
      {{"160", "-P"}, ScanMode::kPreview},
      {{"160", "-K", "-P"}, ScanMode::kPreview},
      {{"160", "-k", "--dry-run"}, ScanMode::kPreview},
      {{"160", "-P", "-K"}, ScanMode::kPreview},
      {{"160", "-K", "x", "y", "/p"}, ScanMode::kPreview},
      {{"160", "-KP"}, ScanMode::kPreview},
      {{"160", with(kEnDash, "dry-run")}, ScanMode::kPreview},
      // The days themselves are never an option.
      {{"-P"}, ScanMode::kDelete},
      {{"-P", "-K"}, ScanMode::kKill},
      {{}, ScanMode::kDelete},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    EXPECT_EQ(requestedMode(c.arguments), c.mode) << shown;
  }
}

}  // namespace
}  // namespace purge
