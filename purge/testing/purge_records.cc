/*
 * Makes user files and name indexes as byte strings, along with the bytes a purge should leave in
 * them. rawUserFile() joins the records of rawUserRecord(), so that a user's place in the vector,
 * counted from 1, is both record number and seed. nameIndexOf() derives the right index from the
 * same users; a StaleIndexCase spoils that list or the count, and rawNameIndex() turns the entries
 * into bytes.
 */
#include "purge/testing/purge_records.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>

namespace purge::testing {

using bbs::testing::putText;

std::string rawUserRecord(const RawUser& user, int seed) {
  std::string record(kUserRecordSize, '\0');
  for (size_t i = 0; i < record.size(); ++i) {
    // 251 is prime, so the pattern repeats only after 251 bytes, and seeds 0 to 250 differ from
    // each other at every patterned offset.
    record[i] =
        static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) % 251);
  }
  // Personal texts hold something to blank: their length bytes say 5.
  for (const TextFieldPlace& text : kKilledTexts) record[text.offset] = 5;
  // Must follow the loop above, which gives the name a length of 5 as well, since kKilledTexts
  // starts with it.
  putText(record, 0, user.name);
  putText(record, 128, user.lastOn);
  record[UserRecord::kDeletedFlagOffset] = static_cast<char>(user.deletedFlag);
  // 0x7F sets every bit but the exempting one, so code that tests a wrong bit of this byte takes
  // the user for exempt.
  record[378] = static_cast<char>(user.exempt ? 0x80 : 0x7F);
  return record;
}

std::string rawUserFile(const std::vector<RawUser>& users) {
  // Its deleted flag is 0, so code that took record 0 for a caller would find one active user too
  // many.
  std::string file = rawUserRecord(RawUser{"", "", 0, false}, 0);
  int seed = 1;
  for (const RawUser& user : users) file += rawUserRecord(user, seed++);
  return file;
}

std::string purgedRecord(std::string raw, bool killed) {
  raw[UserRecord::kDeletedFlagOffset] = 1;
  if (!killed) return raw;
  for (const TextFieldPlace& text : kKilledTexts) {
    const size_t capacity = static_cast<size_t>(text.capacity);
    // As many bytes go in as come out, so later offsets hold: at 108, capacity 8, a 1, a space and
    // seven zeros fill bytes 108 to 116.
    raw.replace(text.offset, 1 + capacity,
                std::string(1, '\x01') + " " + std::string(capacity - 1, '\0'));
  }
  for (size_t offset : UserRecord::kPersonalBytes) raw[offset] = 0;
  return raw;
}

bool purgeMayChange(size_t offsetInRecord, bool killMode) {
  if (offsetInRecord == UserRecord::kDeletedFlagOffset) return true;
  // kKilledFields covers both modes, so a plain purge has to be answered before the search.
  if (!killMode) return false;
  for (const bbs::ByteRange& field : kKilledFields) {
    if (offsetInRecord >= field.begin && offsetInRecord < field.end) {
      return true;
    }
  }
  return false;
}

std::string rawNameEntry(const std::string& name, int userNumber) {
  std::string entry(39, '\0');
  putText(entry, 0, name);
  // Low byte first: 999 (0x03E7) is stored as E7 03.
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
                     // Only names are compared; the stable sort leaves equal names in the
                     // ascending number order the loop gave them.
                     return a.name < b.name;
                   });
  // Added after the sort, which would put a name such as ANOTHER REGULAR ahead of SysOp.
  active.insert(active.begin(), RawNameEntry{"SysOp", 0});
  return active;
}

std::vector<StaleIndexCase> staleIndexCases(const std::vector<RawUser>& users) {
  using Found = StaleIndexCase::Found;
  const auto firstWithFlag = [&](int flag) -> std::optional<RawNameEntry> {
    for (size_t i = 0; i < users.size(); ++i) {
      if (users[i].deletedFlag == flag) {
        return RawNameEntry{users[i].name, static_cast<int>(i + 1)};
      }
    }
    return std::nullopt;
  };
  // Needs a user flagged exactly 1. The case below holds a copy of the entry, so it stays usable
  // after `users` is gone.
  const RawNameEntry deleted = *firstWithFlag(1);
  std::vector<StaleIndexCase> cases = {
      {"lists a deleted user",
       [deleted](auto& index, int&) {
         index.insert(index.begin() + 2, deleted);
         return true;
       },
       Found::kIndexStale},
      {"misses an active user",
       [](auto& index, int&) {
         index.erase(index.begin() + 1);
         return true;
       },
       Found::kIndexStale},
      {"lists an active user twice",
       [](auto& index, int&) {
         index.insert(index.begin() + 1, index[1]);
         return true;
       },
       Found::kIndexStale},
      {"names a user as before a rename",
       [](auto& index, int&) {
         index[1].name += "A";
         return true;
       },
       Found::kIndexStale},
      {"numbers a user who does not exist",
       [](auto& index, int&) {
         index.back().userNumber = 999;
         return true;
       },
       Found::kIndexStale},
      {"does not begin with SysOp",
       [](auto& index, int&) {
         std::rotate(index.begin(), index.begin() + 1, index.end());
         return true;
       },
       Found::kIndexStale},
      {"is missing", [](auto&, int&) { return false; }, Found::kIndexStale},
      {"is missing, and the count is wrong",
       [](auto&, int& count) {
         // Both are wrong here, and the missing index decides what is found.
         count += 4;
         return false;
       },
       Found::kIndexStale},
      {"is right but the count is not",
       [](auto&, int& count) {
         ++count;
         return true;
       },
       Found::kCountWrong},
      {"lists the active users in another order",
       [](auto& index, int&) {
         // Behind SysOp the order does not matter, so this index still matches.
         std::swap(index[1], index[2]);
         return true;
       },
       Found::kNothing},
  };
  if (const std::optional<RawNameEntry> flaggedTwo = firstWithFlag(2)) {
    cases.push_back({"lists a user flagged 2",
                     [entry = *flaggedTwo](auto& index, int&) {
                       // nameIndexOf() takes flag 0 only, so this entry is one too many.
                       index.push_back(entry);
                       return true;
                     },
                     Found::kIndexStale});
  }
  return cases;
}

// Neither sorts nor drops duplicates, so a spoiled list reaches the file as it stands.
std::string rawNameIndex(const std::vector<RawNameEntry>& entries) {
  std::string file;
  for (const RawNameEntry& entry : entries) {
    file += rawNameEntry(entry.name, entry.userNumber);
  }
  return file;
}

std::string daysAgo(const bbs::Date& today, int days) {
  using namespace std::chrono;
  // Steps back in real calendar days, unlike the purge's count of 30 a month: one day before
  // 03/01/93 is 02/28/93, which that count puts 30 + 1 - 28 = 3 days back.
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
