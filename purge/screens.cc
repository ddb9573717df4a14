/*
 * Draws the banner and the usage text through the given Console and keeps no state. The banner is
 * either an animation placed by cursor moves or a plain frame built from empty lines and spaces,
 * which puts the text on the same rows of a fresh screen. The usage text makes no cursor moves, so
 * it starts where the banner ended.
 */
#include "purge/screens.h"

#include <string>

namespace purge {

namespace {

constexpr int kTitleRow = 3;
constexpr int kTitleFirstColumn = 1;
constexpr int kTitleLastColumn = 18;
constexpr int kTitleSteps = 7200;
constexpr int kSecondRow = 5;
// This line slides leftwards, so its first column is the larger one. From column 46 its 33
// characters end at column 78, inside an 80-column row.
constexpr int kSecondFirstColumn = 46;
constexpr int kSecondLastColumn = 20;
constexpr int kSecondSteps = 5200;

std::string trimmedRight(std::string text) {
  // For text of spaces alone find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

void showBanner(Console& console) {
  if (console.animated()) {
    console.clearScreen();
    for (int x = kTitleFirstColumn; x <= kTitleLastColumn; ++x) {
      // writeLine ends the line, so each step must move back up. The title's leading space wipes
      // the letter the step before left in this column.
      console.moveCursor(x, kTitleRow);
      console.setColour(kLightMagenta);
      console.writeLine(kBannerTitle);
      console.pause(kTitleSteps);
    }
    for (int x = kSecondFirstColumn; x >= kSecondLastColumn; --x) {
      console.moveCursor(x, kSecondRow);
      console.setColour(kLightBlue);
      console.writeLine(kBannerSecondLine);
      console.pause(kSecondSteps);
    }
  } else {
    // The final frame: every earlier title step left a space behind, and
    // the second line starts at its last column.
    console.endLine();
    console.endLine();
    console.writeLine(std::string(kTitleLastColumn - 1, ' ') +
                      std::string(kBannerTitle));
    console.endLine();
    console.writeLine(trimmedRight(std::string(kSecondLastColumn - 1, ' ') +
                                   std::string(kBannerSecondLine)));
  }
  console.setColour(kLightGrey);
  // Both branches arrive here on row 6, just below the second line.
  console.endLine();
}

void showUsage(Console& console) {
  // Grey is restored after each coloured word, so the rest of the line needs no colour call.
  auto inColour = [&console](int colour, std::string_view text) {
    console.setColour(colour);
    console.write(text);
    console.setColour(kLightGrey);
  };
  console.setColour(kLightGrey);
  console.endLine();
  console.writeLine("      Vacater must be run from the same directory as");
  console.write("     your Telegard v2.5");
  inColour(kLightRed, " 'STATUS.DAT'");
  console.writeLine(" file is located in.");
  console.endLine();
  console.writeLine(
      "      The program accepts one (1) Command Line Parameter:");
  console.writeLine(
      "       The Number of days after which a user should be deleted.");
  console.endLine();
  console.writeLine("    For example:");
  console.setColour(kLightGreen);
  console.writeLine("                             VACATER 160");
  console.setColour(kLightGrey);
  console.endLine();
  console.writeLine(
      "   Would \"Delete\" all users who haven't called in more than 160 "
      "days.");
  console.writeLine(
      "  (They can always be undeleted manually again by hand unless "
      "cleared.)");
  console.endLine();
  console.writeLine(
      "   <Optionally, if you add a space and a \"-K\" as the second "
      "parameter,");
  console.writeLine(
      "     you can make use of the \"Kill\" function where the account is "
      "cleared,");
  console.write("   this will also attempt to re-write your ");
  inColour(kLightRed, "NAMES.LST");
  console.write(" and ");
  inColour(kLightRed, "STATUS.DAT");
  console.writeLine(" files>");
  console.endLine();
  console.writeLine(
      "   Add \"-P\" to see who would be deleted, changing nothing.");
}

}  // namespace purge
