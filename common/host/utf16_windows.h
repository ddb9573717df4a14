// Text at the Windows interface: the programs hold paths and output in
// UTF-8 and Windows takes them in UTF-16.
#ifndef BBSDATA_UTF16_WINDOWS_H_
#define BBSDATA_UTF16_WINDOWS_H_

#include <string>

namespace bbs {

std::wstring toUtf16(const std::string& text);
std::string toUtf8(const std::wstring& text);

}  // namespace bbs

#endif  // BBSDATA_UTF16_WINDOWS_H_
