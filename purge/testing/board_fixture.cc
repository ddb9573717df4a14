/*
 * Builds user, status and name index files as raw byte strings, along with the bytes expected
 * after a purge. Records are first filled with a pattern, or with zeros for index entries, and
 * then the fields are written over it, so the later write wins where two overlap.
 */
#include "purge/testing/board_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace purge::testing {

namespace {

void putText(std::string& record, size_t offset, const std::string& text) {
  // A text is a length byte followed by its characters. The bytes after it keep their old content,
  // and the text must fit in the record, or replace would lengthen it.
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}

}  // namespace

std::string rawUserRecord(const RawUser& user, int seed) {
  std::string record(893, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    // The seed shifts every byte: offset 2 holds 69 for seed 1 and 76 for seed 2, so mixed-up
    // records show.
    record[i] =
        static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) % 251);
  }
  // Personal texts hold something to blank: their length bytes say 5.
  for (size_t offset : {37, 74, 95, 108, 139, 170, 201, 212, 243, 284, 325}) {
    record[offset] = 5;
  }
  putText(record, 0, user.name);
  putText(record, 128, user.lastOn);
  record[366] = static_cast<char>(user.deletedFlag);
  // The two values are bitwise opposites, so code that tests another bit, or just for non-zero,
  // gets the wrong answer.
  record[378] = static_cast<char>(user.exempt ? 0x80 : 0x7F);
  return record;
}

std::string purgedRecord(std::string raw, bool killed) {
  raw[366] = 1;
  if (!killed) return raw;
  for (size_t offset : kKilledTextOffsets) {
    // Only the length and first character change; the rest of the old text is expected to stay.
    raw[offset] = 1;
    raw[offset + 1] = ' ';
  }
  raw[778] = 0;
  raw[779] = 0;
  return raw;
}

std::string rawUserFile(const std::vector<RawUser>& users) {
  std::string file = rawUserRecord(RawUser{"", "", 0, false}, 0);
  int seed = 1;
  // The seed equals the record number, so rawUserRecord(user, 2) reproduces the second user's
  // record, at byte 1786.
  for (const RawUser& user : users) file += rawUserRecord(user, seed++);
  return file;
}

std::string rawStatus(const std::string& dataDirectory, int activeUserCount,
                      const std::string& bulletinDirectory) {
  std::string record(5666, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<char>((i * 13) % 256);
  }
  putText(record, 0, dataDirectory);
  // Without a directory the pattern stays, and byte 80 reads as a length of 16.
  if (!bulletinDirectory.empty()) putText(record, 80, bulletinDirectory);
  // Low byte first: 300 is stored as 44, then 1.
  record[5415] = static_cast<char>(activeUserCount & 0xFF);
  record[5416] = static_cast<char>((activeUserCount >> 8) & 0xFF);
  return record;
}

std::string rawNameEntry(const std::string& name, int userNumber) {
  std::string entry(39, '\0');
  putText(entry, 0, name);
  entry[37] = static_cast<char>(userNumber & 0xFF);
  entry[38] = static_cast<char>((userNumber >> 8) & 0xFF);
  return entry;
}

std::vector<RawNameEntry> nameIndexOf(const std::vector<RawUser>& users) {
  std::vector<RawNameEntry> active;
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i].deletedFlag == 0) {
      active.push_back({users[i].name, static_cast<int>(i + 1)});
    }
  }
  // Bytes compare as unsigned characters, as the board compares names.
  std::stable_sort(active.begin(), active.end(),
                   [](const RawNameEntry& a, const RawNameEntry& b) {
                     return a.name < b.name;
                   });
  // Inserted after the sort, so that it stays first even before a name such as "Adam".
  active.insert(active.begin(), RawNameEntry{"SysOp", 0});
  return active;
}

std::string rawNameIndex(const std::vector<RawNameEntry>& entries) {
  std::string file;
  for (const RawNameEntry& entry : entries) {
    file += rawNameEntry(entry.name, entry.userNumber);
  }
  return file;
}

std::string daysAgo(const bbs::Date& today, int days) {
  using namespace std::chrono;
  // The parameter `days` and the variable `day` hide the chrono types of those names, hence the
  // full qualification. Counting in sys_days crosses months and leap days: one day before 1 March
  // 2024 gives 02/29/24.
  const sys_days day =
      sys_days(year{today.year} / month{static_cast<unsigned>(today.month)} /
               std::chrono::day{static_cast<unsigned>(today.day)}) -
      std::chrono::days{days};
  const year_month_day date{day};
  char text[16];
  std::snprintf(
      text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
  return text;
}

}  // namespace purge::testing
