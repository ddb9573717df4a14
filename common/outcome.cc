/*
 * Builds a stop's lines for the sysop, padding the error number to three digits, so 5 reads 005.
 */
#include "common/outcome.h"

#include <cstdio>

namespace bbs {

std::string nothingChanged(std::string_view reason) {
  return std::string(reason) + "; nothing was changed.";
}

std::string Outcome::message() const {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", errorNumber_);
  return "Runtime error " + std::string(number) + " at " + location_ + ".";
}

}  // namespace bbs
