#include "common/board/failure_line.h"

#include <string>

namespace bbs {

namespace {

// The length of the well-formed UTF-8 character of a printable character
// at the start of `text`, or 0 for a control character or a byte that
// starts none.
size_t printableCharacterLength(std::string_view text) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char first = byte(0);
  if (first < 0x80) return first >= 0x20 && first != 0x7F ? 1 : 0;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    // U+0080 to U+009F, the second set of control characters.
    if (first == 0xC2) low = 0xA0;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;   // no overlong form
    if (first == 0xED) high = 0x9F;  // no surrogate
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string printableText(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const size_t length = printableCharacterLength(text);
    if (length > 0 && text[0] != '\\') {
      shown.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    if (text[0] == '\\' && (text.size() < 2 || text[1] != 'x')) {
      shown.push_back('\\');
    } else {
      const auto byte = static_cast<unsigned char>(text[0]);
      shown += "\\x";
      shown.push_back(kHexDigits[byte >> 4]);
      shown.push_back(kHexDigits[byte & 0x0F]);
    }
    text.remove_prefix(1);
  }
  return shown;
}

void writeFailureLine(Terminal& terminal, std::string_view line) {
  const std::string ended = printableText(line) + "\n";
  terminal.writeOutput(ended);
  // The report so far reaches its log before the line reaches the error
  // stream, so that where both are read together they stay in order.
  terminal.flushOutput();
  if (terminal.errorIsSeparate()) terminal.writeError(ended);
}

}  // namespace bbs
