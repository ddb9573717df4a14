/*
 * Asks the Restart Manager for the users of each path and turns them into holders, leaving out
 * this process and other runs of its program image. Handles become paths through pathOfOpenFile(),
 * whose empty result the search skips. A failed query gives an empty string or list, so the caller
 * gets fewer details or holders and no error.
 */
#include "common/host/file_holders_windows.h"

#include <restartmanager.h>

#include <string>
#include <vector>

#include "common/host/utf16_windows.h"

namespace bbs {

namespace {

// The full path of the image of process `processId`, or empty.
std::wstring imageOf(DWORD processId) {
  // The limited right is enough to ask for the image's name, and is granted for more processes
  // than the full one.
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return L"";
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  const bool named =
      ::QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
  ::CloseHandle(process);
  path.resize(named ? length : 0);
  return path;
}

std::wstring ownImage() {
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
  // A path cut short returns the full buffer size, so only a smaller length is a whole path.
  path.resize(length < path.size() ? length : 0);
  return path;
}

bool samePath(const std::wstring& one, const std::wstring& other) {
  // Two unknown images must not count as equal, or a holder whose image cannot be read would be
  // taken for a run of this program.
  return !one.empty() &&
         ::CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()),
                                other.c_str(), static_cast<int>(other.size()),
                                TRUE) == CSTR_EQUAL;
}

// The users of the file at `path`, as the Restart Manager lists them.
std::vector<RM_PROCESS_INFO> usersOf(const std::wstring& path) {
  std::vector<RM_PROCESS_INFO> users;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return users;
  LPCWSTR names[] = {path.c_str()};
  if (::RmRegisterResources(session, 1, names, 0, nullptr, 0, nullptr) ==
      ERROR_SUCCESS) {
    // The list may grow between the asking and the getting: ask again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      // The first round offers no room and learns the number needed. With two users it gets
      // ERROR_MORE_DATA and 2, and the second round fetches them; a third user arriving between
      // makes it ask again.
      UINT needed = 0;
      UINT count = static_cast<UINT>(users.size());
      DWORD reasons = 0;
      const DWORD listed =
          ::RmGetList(session, &needed, &count,
                      users.empty() ? nullptr : users.data(), &reasons);
      if (listed == ERROR_SUCCESS) {
        // The list may have shrunk since it was sized; only `count` entries were filled.
        users.resize(count);
        break;
      }
      if (listed != ERROR_MORE_DATA) {
        users.clear();
        break;
      }
      users.resize(needed);
    }
  }
  ::RmEndSession(session);
  return users;
}

}  // namespace

std::wstring pathOfOpenFile(HANDLE file) {
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(
      file, path.data(), static_cast<DWORD>(path.size()),
      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= path.size()) return L"";
  path.resize(length);
  // "\\?\C:\TG\USER.LST" and "\\?\UNC\server\share\..." as programs name
  // them.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  // Tested after the UNC form, which begins with the same four characters and would otherwise come
  // out as "UNC\server\share".
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

void findFileHoldersOf(std::span<const std::wstring> paths,
                       FileHolders* found) {
  *found = FileHolders();
  const DWORD self = ::GetCurrentProcessId();
  const std::wstring image = ownImage();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    for (const RM_PROCESS_INFO& user : usersOf(paths[i])) {
      const DWORD processId = user.Process.dwProcessId;
      if (processId == self) continue;
      const std::wstring holderImage = imageOf(processId);
      if (samePath(holderImage, image)) continue;
      // Keeps what follows the last backslash: "C:\TOOLS\EDIT.EXE" gives "EDIT.EXE". With no
      // backslash, find_last_of() gives npos, which plus 1 is 0, so an empty image stays empty and
      // the Restart Manager's name is used.
      std::wstring name =
          holderImage.substr(holderImage.find_last_of(L'\\') + 1);
      if (name.empty()) name = user.strAppName;
      found->holders.push_back({processId, toUtf8(name), i});
    }
  }
}

}  // namespace bbs
