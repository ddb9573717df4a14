// Writing a whole buffer to a POSIX descriptor, however many writes it
// takes.
#ifndef COMMON_HOST_WRITE_ALL_POSIX_H_
#define COMMON_HOST_WRITE_ALL_POSIX_H_

#include <string_view>

namespace bbs {

// Writes all of `contents` to `descriptor` at its current position,
// going on after an interrupted write; false when a write fails.
bool writeAll(int descriptor, std::string_view contents);

}  // namespace bbs

#endif  // COMMON_HOST_WRITE_ALL_POSIX_H_
