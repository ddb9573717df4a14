// Little-endian encoding of the integers stored inside board records.
// Records are decoded from bytes in memory, never read into packed structs.
#ifndef COMMON_BOARD_CODING_H_
#define COMMON_BOARD_CODING_H_

#include <cstdint>

namespace bbs {

inline int16_t decodeInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0]) |
                              static_cast<uint16_t>(bytes[1]) << 8);
}

inline void encodeInt16(uint8_t* bytes, int16_t value) {
  const auto pattern = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(pattern & 0xFF);
  bytes[1] = static_cast<uint8_t>(pattern >> 8);
}

inline uint32_t decodeUint32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

inline void encodeUint32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace bbs

#endif  // COMMON_BOARD_CODING_H_
