#include "common/board/cp437.h"

#include <cstdint>

namespace bbs {

namespace {

// Unicode code points of CP437 bytes 0x00-0x1F, as the PC screen shows them.
constexpr char16_t kControls[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Unicode code points of CP437 bytes 0x80-0xFF.
constexpr char16_t kUpper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0};

constexpr char16_t kHouse = 0x2302;  // 0x7F

void appendUtf8(std::string& out, char16_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// Whether `byte` is printable ASCII, 0x20 to 0x7E, shown as it is.
bool printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// `byte` less 0x20, so that printable ASCII is at most 0x5E.
uint8_t printableOffset(char byte) {
  return static_cast<uint8_t>(static_cast<uint8_t>(byte) - 0x20);
}

// Whether the `size` bytes at `bytes` are all printable ASCII. From 16
// bytes on, each of 16 lanes keeps the largest offset of the bytes it saw,
// 16 bytes at a time (the last 16 overlapping those before), so that the
// compiler tests the bytes together and combines the lanes once.
bool allPrintable(const char* bytes, size_t size) {
  if (size < 16) {
    for (size_t i = 0; i < size; ++i) {
      if (printableOffset(bytes[i]) > 0x5E) return false;
    }
    return true;
  }
  uint8_t largest[16] = {};
  for (size_t i = 0;; i += 16) {
    if (i + 16 > size) i = size - 16;
    for (size_t k = 0; k < 16; ++k) {
      const uint8_t offset = printableOffset(bytes[i + k]);
      largest[k] = offset > largest[k] ? offset : largest[k];
    }
    if (i + 16 == size) break;
  }
  uint8_t all = 0;
  for (uint8_t lane : largest) all = lane > all ? lane : all;
  return all <= 0x5E;
}

// How many of the `size` bytes at `bytes` are printable ASCII before the
// first that is not, tested 16 bytes at a time.
size_t printablePrefix(const char* bytes, size_t size) {
  size_t i = 0;
  while (i + 16 <= size && allPrintable(bytes + i, 16)) i += 16;
  while (i < size && printable(static_cast<uint8_t>(bytes[i]))) ++i;
  return i;
}

}  // namespace

std::string cp437ToUtf8(std::string_view text, LineEnds lineEnds) {
  std::string out;
  appendCp437AsUtf8(out, text, lineEnds);
  return out;
}

void appendCp437AsUtf8(std::string& out, std::string_view text,
                       LineEnds lineEnds) {
  const char* const bytes = text.data();
  const size_t size = text.size();
  if (allPrintable(bytes, size)) {  // most text
    out.append(text);
    return;
  }
  size_t i = printablePrefix(bytes, size);
  out.append(bytes, i);
  while (i < size) {
    const char c = bytes[i];
    const auto byte = static_cast<uint8_t>(c);
    if (lineEnds == LineEnds::kKept && (byte == '\r' || byte == '\n')) {
      out.push_back(c);
    } else if (byte < 0x20) {
      appendUtf8(out, kControls[byte]);
    } else if (byte == 0x7F) {
      appendUtf8(out, kHouse);
    } else {
      appendUtf8(out, kUpper[byte - 0x80]);
    }
    ++i;
    const size_t run = printablePrefix(bytes + i, size - i);
    out.append(bytes + i, run);
    i += run;
  }
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    // The length of the sequence and the bits of its first byte.
    const size_t length = lead >= 0xF0   ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 1;
    uint32_t point =
        length == 1 ? 0u : static_cast<uint32_t>(lead & (0x7F >> length));
    bool valid = length > 1 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    char byte = '_';
    if (valid) {
      for (size_t k = 0; k < 128; ++k) {
        if (kUpper[k] == point) byte = static_cast<char>(0x80 + k);
      }
    }
    out.push_back(byte);
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace bbs
