// Text shaping for the disk usage bulletin. Bulletin texts hold at most 80
// characters of CP437.
#ifndef BULLETIN_TEXT_SHAPING_H_
#define BULLETIN_TEXT_SHAPING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace bulletin {

inline constexpr size_t kBulletinTextCapacity = 80;

// `text` cut to 80 characters.
std::string cutToCapacity(std::string_view text);

// Drops the board's colour markers from `text` (cut to 80 first): a byte
// 0x03 or a "^" goes together with the byte after it, if any. "^3My Board^0"
// gives "My Board".
std::string stripMarkers(std::string_view text);

// `count` (0 to 80) copies of `character`.
std::string repeatChar(int count, char character);

// `text` (cut to 80) preceded by (79 - length) / 2 spaces, rounded toward
// zero, so that it stands centred on an 80-column screen.
std::string centreText(std::string_view text);

// The decimal digits of `value`, with `fill` added in front until the text
// is at least `width` characters long; a longer number is not cut.
std::string padNumber(int64_t value, int width, char fill);

}  // namespace bulletin

#endif  // BULLETIN_TEXT_SHAPING_H_
