/*
 * Copies length-prefixed texts out of and into record bytes, cutting them to their capacity, and
 * converts between text and numbers. Both number parsers report failure through the returned
 * Conversion; textToInt16() relies on textToNumber() and only narrows its range.
 */
#include "common/board/text_field.h"

#include <algorithm>
#include <limits>

namespace bbs {

void TextField::assign(std::string_view text) {
  text_.assign(text.substr(0, static_cast<size_t>(capacity_)));
}

TextField decodeTextField(const uint8_t* bytes, int capacity) {
  return TextField(capacity, textFieldCharacters(bytes, capacity));
}

void encodeTextField(uint8_t* bytes, int capacity, std::string_view text) {
  const size_t length = std::min(text.size(), static_cast<size_t>(capacity));
  bytes[0] = static_cast<uint8_t>(length);
  std::copy_n(text.data(), length, reinterpret_cast<char*>(bytes + 1));
}

TextField substring(const TextField& text, int start, int count) {
  start = std::max(start, 1);
  count = std::max(count, 0);
  const auto length = static_cast<int>(text.length());
  if (start > length) return TextField(text.capacity());
  // Compares with what is left from start, so a large count cannot overflow a sum: start 3 and
  // count 255 on 5 characters take 3.
  const int taken = std::min(count, length - start + 1);
  return TextField(text.capacity(), std::string_view(text.text())
                                        .substr(static_cast<size_t>(start - 1),
                                                static_cast<size_t>(taken)));
}

int compareText(std::string_view first, std::string_view second) {
  const size_t common = std::min(first.size(), second.size());
  for (size_t i = 0; i < common; ++i) {
    // Where char is signed, a byte from 0x80 up would otherwise sort before the ASCII letters.
    const auto a = static_cast<unsigned char>(first[i]);
    const auto b = static_cast<unsigned char>(second[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

std::string numberToText(int64_t value) { return std::to_string(value); }

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Conversion failAt(size_t index) {
  return Conversion{0, static_cast<int>(index) + 1};
}

}  // namespace

Conversion textToInt16(std::string_view text) {
  Conversion conversion = textToNumber(text);
  // "40000" parses but does not fit, so it fails at position 6. "$FFFF" is 65535 and fails too,
  // while "$FFFFFFFF" is already -1 here and passes.
  if (conversion.errorPosition == 0 &&
      (conversion.value < std::numeric_limits<int16_t>::min() ||
       conversion.value > std::numeric_limits<int16_t>::max())) {
    conversion = Conversion{0, static_cast<int>(text.size()) + 1};
  }
  return conversion;
}

Conversion textToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hexadecimal = i < text.size() && text[i] == '$';
  if (hexadecimal) ++i;

  const size_t firstDigit = i;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hexadecimal ? hexDigit(text[i])
                    : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return failAt(i);
    value = value * (hexadecimal ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit value cannot overflow on a long text. The sign is
    // not applied yet: "-2147483648" fails at position 11.
    if (value > (hexadecimal ? 0xFFFFFFFFull : 2147483647ull)) return failAt(i);
  }
  // No digit followed: an empty text fails at position 1, a lone "-" at 2.
  if (i == firstDigit) return failAt(i);

  auto pattern = static_cast<uint32_t>(value);
  // Unsigned negation wraps instead of overflowing, so "-$FFFFFFFF" gives 1.
  if (negative) pattern = 0u - pattern;
  return Conversion{static_cast<int32_t>(pattern), 0};
}

std::string withoutColourMarkers(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x03' || text[i] == '^') {
      // In "^^3" the second "^" is the first one's colour character, so "3" stays. A marker at the
      // very end just ends the loop.
      ++i;  // the marker's colour character goes with it
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

}  // namespace bbs
