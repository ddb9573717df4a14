/*
 * Computes, on byte strings alone, the board a purge should leave from the board it found. Records
 * are first judged and marked one by one. The users still active are then collected from the
 * marked copy, so the name index and the count in the status bytes follow from the result of the
 * purge. If nobody was removed and both already agree with the users, the board comes back
 * unchanged, byte for byte.
 */
#include "purge/testing/purge_model.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "purge/testing/purge_records.h"
#include "purge/user_record.h"

namespace purge::testing {

namespace {

constexpr size_t kRecord = 893;
constexpr size_t kEntry = 39;
constexpr size_t kCountOffset = 5415;

// The cast keeps bytes from 0x80 up positive where char is signed; otherwise a length byte of 200
// would turn into a huge size.
uint8_t byteAt(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

// The text of the field at `offset` of `record`, no longer than `capacity`.
std::string textOf(const std::string& record, size_t offset, size_t capacity) {
  // The first byte is the length. A damaged length of 200 in a 36-character field yields 36
  // characters, not the neighbouring fields.
  const size_t length = std::min<size_t>(byteAt(record, offset), capacity);
  return record.substr(offset + 1, length);
}

int digitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A piece of a date read as a number: 0 when it is none, or negative.
int numberOf(const std::string& piece) {
  // Spaces are skipped only in front: " 5" is 5, but "5 " is 0 because the trailing space is no
  // digit. "$F" is 15.
  size_t i = 0;
  while (i < piece.size() && piece[i] == ' ') ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
    negative = piece[i] == '-';
    ++i;
  }
  const bool hexadecimal = i < piece.size() && piece[i] == '$';
  if (hexadecimal) ++i;
  if (i == piece.size()) return 0;
  int value = 0;
  for (; i < piece.size(); ++i) {
    const int digit = digitValue(piece[i], hexadecimal);
    if (digit < 0) return 0;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return negative ? 0 : value;
}

// Characters `first` and `first` + 1 (counted from 1) of `text`, as many
// of them as it has.
std::string piece(const std::string& text, size_t first) {
  return first <= text.size() ? text.substr(first - 1, 2) : std::string();
}

// Counts years as 365 days and months as 30, so the result is not the calendar distance: from
// 12/31/23 to 01/01/24 it is 365 - 330 - 30 = 5.
long daysSince(const std::string& record, const bbs::Date& today) {
  const std::string date = textOf(record, 128, 8);
  const int month = numberOf(piece(date, 1));
  const int day = numberOf(piece(date, 4));
  const int twoDigits = numberOf(piece(date, 7));
  // Picks the one matching year from 80 years back to 19 ahead. In 2024, "44" is 1944 and "43" is
  // 2043, which gives a negative age. The loop ends because numberOf never returns a negative
  // number.
  int year = today.year - 80;
  while (year % 100 != twoDigits % 100) ++year;
  return 365L * (today.year - year) + 30L * (today.month - month) +
         (today.day - day);
}

// The threshold is inclusive. Only a flag of exactly 1 counts as already deleted here, while
// activeUsers wants exactly 0, so a record flagged 2 can be purged yet is never listed.
bool qualifies(const std::string& record, const ModelRun& run) {
  return byteAt(record, 366) != 1 && (byteAt(record, 378) & 0x80) == 0 &&
         daysSince(record, run.today) >= run.threshold;
}

using Entry = std::pair<std::string, int>;  // name, user number

std::vector<Entry> activeUsers(const std::string& users) {
  std::vector<Entry> active;
  // Starts at 1 to pass over record 0, and ignores an incomplete record at the end.
  for (size_t number = 1; (number + 1) * kRecord <= users.size(); ++number) {
    const std::string record = users.substr(number * kRecord, kRecord);
    if (byteAt(record, 366) == 0) {
      active.emplace_back(textOf(record, 0, 36), static_cast<int>(number));
    }
  }
  return active;
}

// Whether `names` is ("SysOp", 0) and then each of `active` once.
bool indexDescribes(const std::optional<std::string>& names,
                    std::vector<Entry> active) {
  if (!names) return false;
  std::vector<Entry> listed;
  for (size_t at = 0; at + kEntry <= names->size(); at += kEntry) {
    const std::string entry = names->substr(at, kEntry);
    listed.emplace_back(
        textOf(entry, 0, 36),
        static_cast<int16_t>(byteAt(entry, 37) | byteAt(entry, 38) << 8));
  }
  if (listed.empty() || listed.front() != Entry{"SysOp", 0}) return false;
  listed.erase(listed.begin());
  // Sorting both sides makes the order of the index irrelevant, while a missing, extra or repeated
  // entry still shows as a difference.
  std::sort(listed.begin(), listed.end());
  std::sort(active.begin(), active.end());
  return listed == active;
}

}  // namespace

ModelBoard purgeModel(const ModelBoard& before, const ModelRun& run) {
  ModelBoard after = before;
  bool removed = false;
  for (size_t number = 1; (number + 1) * kRecord <= before.users.size();
       ++number) {
    std::string record = before.users.substr(number * kRecord, kRecord);
    if (!qualifies(record, run)) continue;
    removed = true;
    record[366] = 1;
    if (run.kill) {
      for (const TextFieldPlace& text : kKilledTexts) {
        const size_t offset = text.offset;
        const size_t capacity = static_cast<size_t>(text.capacity);
        // Replaces the length byte and the text with as many zeros, so the record keeps its size
        // and later offsets stay valid.
        record.replace(offset, capacity + 1, capacity + 1, '\0');
        record[offset] = 1;
        record[offset + 1] = ' ';
      }
      for (const size_t offset : UserRecord::kPersonalBytes) {
        record[offset] = 0;
      }
    }
    after.users.replace(number * kRecord, kRecord, record);
  }
  std::vector<Entry> active = activeUsers(after.users);
  const int count = byteAt(before.status, kCountOffset) |
                    byteAt(before.status, kCountOffset + 1) << 8;
  if (!removed && indexDescribes(before.names, active) &&
      count == static_cast<int>(active.size())) {
    return after;
  }
  // The users arrive in ascending number order, and a stable sort keeps it among equal names.
  std::stable_sort(
      active.begin(), active.end(),
      [](const Entry& a, const Entry& b) { return a.first < b.first; });
  after.names = rawNameEntry("SysOp", 0);
  for (const auto& [name, number] : active) {
    *after.names += rawNameEntry(name, number);
  }
  // Low byte first: 300 users are stored as 0x2C, then 0x01.
  after.status[kCountOffset] = static_cast<char>(active.size() & 0xFF);
  after.status[kCountOffset + 1] = static_cast<char>(active.size() >> 8);
  return after;
}

}  // namespace purge::testing
