/*
 * Resumes after each short write from the first byte not yet taken.
 */
#include "common/host/write_all_posix.h"

#include <unistd.h>

#include <cerrno>

namespace bbs {

bool writeAll(int descriptor, std::string_view contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n =
        ::write(descriptor, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop might never end.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace bbs
