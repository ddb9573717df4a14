#include "purge/testing/purge_records.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace purge::testing {

using bbs::testing::kDeletedFlagOffset;
using bbs::testing::kKilledByteOffsets;
using bbs::testing::kKilledTextCapacities;
using bbs::testing::kKilledTextOffsets;
using bbs::testing::putText;
using bbs::testing::RawUser;

std::string purgedRecord(std::string raw, bool killed) {
  raw[kDeletedFlagOffset] = 1;
  if (!killed) return raw;
  for (size_t i = 0; i < std::size(kKilledTextOffsets); ++i) {
    const size_t offset = kKilledTextOffsets[i];
    raw.replace(offset, 1 + kKilledTextCapacities[i],
                std::string(1, '\x01') + " " +
                    std::string(kKilledTextCapacities[i] - 1, '\0'));
  }
  for (size_t offset : kKilledByteOffsets) raw[offset] = 0;
  return raw;
}

bool purgeMayChange(size_t offsetInRecord, bool killMode) {
  if (offsetInRecord == kDeletedFlagOffset) return true;
  if (!killMode) return false;
  for (size_t offset : kKilledByteOffsets) {
    if (offsetInRecord == offset) return true;
  }
  for (size_t i = 0; i < std::size(kKilledTextOffsets); ++i) {
    if (offsetInRecord >= kKilledTextOffsets[i] &&
        offsetInRecord <= kKilledTextOffsets[i] + kKilledTextCapacities[i]) {
      return true;
    }
  }
  return false;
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
