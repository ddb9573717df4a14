// Text at the Windows interface: the programs hold paths and output in
// UTF-8 and Windows takes them in UTF-16.
#ifndef COMMON_HOST_UTF16_WINDOWS_H_
#define COMMON_HOST_UTF16_WINDOWS_H_

#include <string>

namespace bbs {

std::wstring toUtf16(const std::string& text);
std::string toUtf8(const std::wstring& text);

}  // namespace bbs

#endif  // COMMON_HOST_UTF16_WINDOWS_H_
