// Text fields: the length-prefixed 8-bit (code page 437) texts of fixed
// capacity that every board file stores, and the text and number operations
// the programs work with. A field of capacity N occupies N + 1 bytes in a
// record: a length byte, then the characters; bytes past the length mean
// nothing.
#ifndef COMMON_BOARD_TEXT_FIELD_H_
#define COMMON_BOARD_TEXT_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

// `text` without the board's colour markers: a byte 0x03 or a "^" goes
// together with the byte after it, if any. "^3My Board^0" gives "My Board".
std::string withoutColourMarkers(std::string_view text);

// Capacity of a working text unless the board says otherwise.
inline constexpr int kWorkingCapacity = 255;

class TextField {
 public:
  // An empty text of `capacity` (1 to 255) characters.
  explicit TextField(int capacity = kWorkingCapacity) : capacity_(capacity) {}

  // `text`, cut to `capacity` characters.
  TextField(int capacity, std::string_view text) : capacity_(capacity) {
    assign(text);
  }

  // Copies `text` in, silently dropping characters past the capacity.
  void assign(std::string_view text);

  int capacity() const { return capacity_; }
  size_t length() const { return text_.size(); }
  const std::string& text() const { return text_; }

  bool operator==(const TextField& other) const { return text_ == other.text_; }

 private:
  int capacity_;
  std::string text_;
};

// The text field of `capacity` stored at `bytes` (capacity + 1 bytes). A
// damaged length byte larger than the capacity yields `capacity` characters;
// nothing past the field is read.
TextField decodeTextField(const uint8_t* bytes, int capacity);

// The same text's characters where they lie in `bytes`, for reading a
// record in place without a copy.
inline std::string_view textFieldCharacters(const uint8_t* bytes,
                                            int capacity) {
  const int length = bytes[0] < capacity ? bytes[0] : capacity;
  return std::string_view(reinterpret_cast<const char*>(bytes + 1),
                          static_cast<size_t>(length));
}

// Stores `text`, cut to `capacity`, at `bytes`: the length byte and the
// characters. Bytes past the new length keep what they held.
void encodeTextField(uint8_t* bytes, int capacity, std::string_view text);

// The characters of `text` from the 1-based `start`, at most `count` of them.
// A start below 1 counts as 1, a start past the end gives the empty text and
// a negative count counts as 0.
TextField substring(const TextField& text, int start, int count);

// Orders texts byte by byte as unsigned characters; a proper prefix is less.
// Returns a negative number, 0 or a positive number.
int compareText(std::string_view first, std::string_view second);

// Decimal digits, with a leading "-" for negative values.
std::string numberToText(int64_t value);

// The result of text to number: the value, and the 1-based position of the
// character at which conversion stopped, or 0 when it succeeded. Whenever
// conversion stopped, the value is 0.
struct Conversion {
  int32_t value = 0;
  int errorPosition = 0;
};

// Converts board text to a number: leading spaces, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after them.
// Decimal values above 2,147,483,647 fail; hexadecimal values take their
// 32-bit pattern as signed and fail beyond 32 bits.
Conversion textToNumber(std::string_view text);

// As textToNumber(), for a number that must fit 16 bits signed, such as a
// count of days: a value outside them would wrap (65536 to 0), so it fails
// at the position just past the text's end.
Conversion textToInt16(std::string_view text);

}  // namespace bbs

#endif  // COMMON_BOARD_TEXT_FIELD_H_
