// telegard-sample-board: writes a sample Telegard 2.5 board for trying the
// programs out: the host folder DIRECTORY/C stands for the emulator's drive
// C:, and the board lives in C:\TG with its user files in C:\TG\DATA\ and
// its bulletins in C:\TG\BULLETIN\. About 60 callers, or USERS of them,
// last called between 1995 and today; some are exempt from purging, some
// already deleted. A folder that already holds a board is never written
// over.
//
//   telegard-sample-board DIRECTORY [USERS]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/bbsdata.h"
#include "purge/index_order.h"
#include "purge/name_entry.h"
#include "purge/user_record.h"

namespace {

constexpr std::array kFirstNames = {
    "JOHN",  "MARY",  "DAVID", "LINDA", "MIKE",  "SUSAN", "STEVE", "KAREN",
    "PAUL",  "LISA",  "MARK",  "NANCY", "GARY",  "DONNA", "RICK",  "CAROL",
    "KEVIN", "SANDY", "BRIAN", "JULIE", "ERIC",  "DIANE", "SCOTT", "LAURA",
    "JEFF",  "AMY",   "TODD",  "KELLY", "CHRIS", "DAWN"};
constexpr std::array kLastNames = {
    "SMITH",    "JOHNSON",  "WILLIAMS", "BROWN",  "JONES",  "MILLER",
    "DAVIS",    "WILSON",   "ANDERSON", "TAYLOR", "THOMAS", "MOORE",
    "MARTIN",   "JACKSON",  "WHITE",    "HARRIS", "CLARK",  "LEWIS",
    "WALKER",   "HALL",     "ALLEN",    "YOUNG",  "KING",   "WRIGHT",
    "SCOTT",    "GREEN",    "BAKER",    "ADAMS",  "NELSON", "HILL",
    "CAMPBELL", "MITCHELL", "ROBERTS",  "CARTER"};
constexpr std::array kHandles = {
    "ACID BURN", "THE WIZARD", "DARK AVENGER", "ZERO COOL",  "CAPTAIN CRUNCH",
    "PHREAK",    "SHADOW",     "NIGHT OWL",    "MODEM MAN",  "2400 BAUD",
    "DR. DOS",   "SYSOP JR",   "FIDO FAN",     "ANSI ARTIST"};
constexpr std::array kCities = {"SPRINGFIELD, IL", "AUSTIN, TX", "PORTLAND, OR",
                                "TAMPA, FL",       "DAYTON, OH", "BOISE, ID",
                                "RENO, NV",        "TOLEDO, OH"};

// A small fixed generator, so that every sample board is the same.
struct Generator {
  uint32_t state = 12345;
  uint32_t next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  }
};

using Days = std::chrono::sys_days;

std::string boardDate(Days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(
      text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
  return text;
}

void putText(purge::UserRecord& user, purge::TextFieldPlace place,
             const std::string& text) {
  bbs::encodeTextField(&user.bytes[place.offset], place.capacity, text);
}

bool writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// The name of caller `number` of a board of `userCount`: the sysop first,
// then a handle or a first and a last name.
std::string callerName(Generator& random, int number, int userCount) {
  std::string name;
  if (number == 1) {
    name = "THE SYSOP";
  } else if (random.next(5) == 0) {
    name = kHandles[random.next(kHandles.size())];
  } else {
    name = std::string(kFirstNames[random.next(kFirstNames.size())]) + " " +
           kLastNames[random.next(kLastNames.size())];
  }
  if (userCount > 60) name += " " + std::to_string(number);
  return name;
}

// The record of caller `number` named `name`, last on some day of the
// `span` days up to `today`; `*deleted` says whether it is deleted.
purge::UserRecord callerRecord(Generator& random, int number,
                               const std::string& name, Days today, int span,
                               bool* deleted) {
  purge::UserRecord user;
  // A third of the callers were last seen in the 1990s or long ago; the
  // rest recently.
  const int daysAgo =
      number == 1 ? 0
      : random.next(3) == 0
          ? static_cast<int>(random.next(static_cast<uint32_t>(span)))
          : static_cast<int>(random.next(220));
  putText(user, purge::UserRecord::kName, name);
  putText(user, purge::UserRecord::kLastOnDate,
          boardDate(today - std::chrono::days{daysAgo}));
  // The personal texts, in the record's order.
  constexpr auto& kTexts = purge::UserRecord::kPersonalTexts;
  putText(user, kTexts[0], name.substr(0, name.find(' ')) + " (real name)");
  putText(user, kTexts[1], kCities[random.next(kCities.size())]);
  putText(user, kTexts[2], "555-01" + std::to_string(10 + random.next(90)));
  putText(user, kTexts[3], "01/01/70");
  putText(user, kTexts[4],
          std::to_string(100 + random.next(900)) + " MAIN STREET");
  putText(user, kTexts[5], "APT " + std::to_string(1 + random.next(20)));
  putText(user, kTexts[6], "IBM PC/AT");
  putText(user, kTexts[7], "PROGRAMMER");
  putText(user, kTexts[8], "HEARD OF US ON A FIDONET ECHO");
  putText(user, kTexts[9], "LIKES DOOR GAMES");
  putText(user, kTexts[10], "SYSOP NOTE: FRIENDLY CALLER");
  static_assert(std::size(kTexts) == 11);
  for (const size_t offset : purge::UserRecord::kPersonalBytes) {
    user.bytes[offset] = static_cast<uint8_t>(1 + random.next(200));
  }
  *deleted = number > 1 && random.next(8) == 0;
  if (*deleted) user.markDeleted();
  if (number == 1 || random.next(10) == 0) {
    user.bytes[purge::UserRecord::kPurgeExemptionByte] |=
        purge::UserRecord::kPurgeExemptionBit;
  }
  return user;
}

// The bytes of a NAMES.LST for `index`, the active callers.
std::string nameIndexBytes(std::vector<purge::NameEntry> index) {
  purge::sortIntoIndexOrder(index);
  index.insert(index.begin(), purge::NameEntry{"SysOp", 0});
  std::string names;
  for (const purge::NameEntry& entry : index) {
    std::array<uint8_t, purge::kNameEntrySize> bytes;
    purge::encodeNameEntry(entry, bytes.data());
    names.append(bytes.begin(), bytes.end());
  }
  return names;
}

// A STATUS.DAT for the board in C:\TG with `active` active callers, its
// other bytes a pattern.
bbs::StatusRecord sampleStatus(int active) {
  bbs::StatusRecord status;
  for (size_t i = 0; i < status.bytes.size(); ++i) {
    status.bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 97);
  }
  bbs::encodeTextField(&status.bytes[bbs::StatusRecord::kDataDirectoryOffset],
                       79, "C:\\TG\\DATA\\");
  bbs::encodeTextField(
      &status.bytes[bbs::StatusRecord::kBulletinDirectoryOffset], 79,
      "C:\\TG\\BULLETIN\\");
  bbs::encodeTextField(&status.bytes[bbs::StatusRecord::kSystemTitleOffset], 79,
                       "^1The ^3Rusty ^5Modem ^0BBS");
  status.setActiveUserCount(static_cast<int16_t>(active));
  return status;
}

constexpr char kUsage[] =
    "Usage: telegard-sample-board DIRECTORY [USERS]\n"
    "Writes a sample Telegard 2.5 board below DIRECTORY, for trying vacater\n"
    "and gaugebar out: DIRECTORY/C stands for the emulator's drive C:, the\n"
    "board is DIRECTORY/C/TG (C:\\TG), its data in C:\\TG\\DATA\\ and its\n"
    "bulletins in C:\\TG\\BULLETIN\\. About 60 callers, or USERS of them\n"
    "(1 to 32767). Prints the board directory. A DIRECTORY that already\n"
    "holds a board is left alone.\n"
    "  telegard-sample-board /tmp/sample && cd /tmp/sample/C/TG\n";

int usageError(const char* why) {
  std::fprintf(stderr, "telegard-sample-board: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never taken for a folder name: "--" ends the options, for
  // a folder whose name starts with a dash. Nothing is written before every
  // argument was read.
  bool optionsEnded = false;
  std::vector<std::string_view> operands;
  for (std::string_view argument :
       std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!optionsEnded && argument.size() > 1 &&
               argument.starts_with('-')) {
      return usageError(("unknown option " + std::string(argument)).c_str());
    } else {
      operands.push_back(argument);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    return usageError("give the folder, and the number of callers if not 60");
  }
  int userCount = 60;
  if (operands.size() == 2) {
    const std::string text(operands[1]);
    char* end = nullptr;
    const long count = std::strtol(text.c_str(), &end, 10);
    userCount =
        text.empty() || *end != '\0' || count < 1 || count > purge::kMostUsers
            ? 0
            : static_cast<int>(count);
  }
  if (userCount == 0) {
    return usageError(
        ("USERS must be 1 to " + std::to_string(purge::kMostUsers)).c_str());
  }
  const std::filesystem::path board =
      std::filesystem::path(operands[0]) / "C" / "TG";
  std::error_code error;
  if (std::filesystem::exists(board / bbs::kStatusFileName, error) ||
      std::filesystem::exists(board / "DATA" / purge::kUserFileName, error)) {
    std::fprintf(stderr,
                 "telegard-sample-board: %s already holds a board; nothing "
                 "was written.\n",
                 board.string().c_str());
    return 1;
  }
  std::filesystem::create_directories(board / "DATA", error);
  if (!error) std::filesystem::create_directories(board / "BULLETIN", error);
  if (error) {
    std::fprintf(stderr, "telegard-sample-board: cannot make %s (%s)\n",
                 board.string().c_str(), error.message().c_str());
    return 1;
  }

  const bbs::Date today = bbs::Env::Default()->today();
  const Days todayDay{std::chrono::year{today.year} /
                      std::chrono::month{static_cast<unsigned>(today.month)} /
                      std::chrono::day{static_cast<unsigned>(today.day)}};
  const Days firstDay{std::chrono::year{1995} / 1 / 1};
  const int span = static_cast<int>((todayDay - firstDay).count());

  Generator random;
  std::string users(purge::kUserRecordSize, '\0');  // record 0: no caller
  std::vector<purge::NameEntry> index;
  for (int number = 1; number <= userCount; ++number) {
    const std::string name = callerName(random, number, userCount);
    bool deleted = false;
    const purge::UserRecord user =
        callerRecord(random, number, name, todayDay, span, &deleted);
    users.append(user.bytes.begin(), user.bytes.end());
    if (!deleted) index.push_back({name, static_cast<int16_t>(number)});
  }
  const bbs::StatusRecord status = sampleStatus(static_cast<int>(index.size()));

  if (!writeBytes(board / bbs::kStatusFileName,
                  std::string(status.bytes.begin(), status.bytes.end())) ||
      !writeBytes(board / "DATA" / purge::kUserFileName, users) ||
      !writeBytes(board / "DATA" / purge::kNameIndexFileName,
                  nameIndexBytes(index))) {
    std::fprintf(stderr,
                 "telegard-sample-board: cannot write the board in %s\n",
                 board.string().c_str());
    return 1;
  }
  std::printf("%s\n", board.string().c_str());
  return 0;
}
