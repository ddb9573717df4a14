// The status record: the one 5666-byte record of STATUS.DAT, the board's
// system status file. The programs use four of its fields; every other byte
// is carried unchanged whenever the record is written back.
//
//   offset    0  data directory      text field of capacity 79
//   offset   80  bulletin directory  text field, first 80 characters used
//   offset  560  system title        text field, first 80 characters used
//   offset 5415  active user count   16-bit signed, little-endian
#ifndef COMMON_BOARD_STATUS_RECORD_H_
#define COMMON_BOARD_STATUS_RECORD_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/env.h"
#include "common/outcome.h"

namespace bbs {

inline constexpr size_t kStatusRecordSize = 5666;
inline constexpr char kStatusFileName[] = "STATUS.DAT";

struct StatusRecord {
  static constexpr size_t kDataDirectoryOffset = 0;
  static constexpr int kDataDirectoryCapacity = 79;
  static constexpr size_t kBulletinDirectoryOffset = 80;
  static constexpr size_t kSystemTitleOffset = 560;
  static constexpr int kUsedCharacters = 80;
  static constexpr size_t kActiveUserCountOffset = 5415;

  std::array<uint8_t, kStatusRecordSize> bytes{};

  // Directory of USER.LST and NAMES.LST, with its own trailing separator;
  // empty means the current directory.
  std::string dataDirectory() const;
  // Directory that receives the bulletin files.
  std::string bulletinDirectory() const;
  // The board's name, the heading of the disk usage bulletin.
  std::string systemTitle() const;

  int16_t activeUserCount() const;
  // Writes the two bytes at offset 5415 and nothing else.
  void setActiveUserCount(int16_t count);
};

}  // namespace bbs

#endif  // COMMON_BOARD_STATUS_RECORD_H_
