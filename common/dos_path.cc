#include "common/dos_path.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/host_path.h"

namespace bbs {

namespace {

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

// The entry of `directory` that `name` names: the exact name when it exists,
// else the first (in name order) that differs only in case; empty if none.
// On a case-blind host the listing gives the entry's own spelling.
std::string matchEntry(Env& env, const std::string& directory,
                       const std::string& name) {
  std::vector<std::string> entries = env.listDirectory(directory);
  if (std::find(entries.begin(), entries.end(), name) != entries.end()) {
    return name;
  }
  std::sort(entries.begin(), entries.end());
  const std::string wanted = upperCase(name);
  for (const std::string& entry : entries) {
    if (upperCase(entry) == wanted) return entry;
  }
  // A directory that may be entered but not listed still has its entries.
  if (env.entryKind(joinHostPath(directory, name)) != EntryKind::kNone) {
    return name;
  }
  return "";
}

// Walks `directories` down from `base`; false when one is missing.
bool walkDirectories(Env& env, std::string base,
                     const std::vector<std::string>& directories,
                     std::string* reached) {
  for (const std::string& component : directories) {
    if (component == ".") continue;
    if (component == "..") {
      base = hostParentDirectory(base);
      continue;
    }
    const std::string entry = matchEntry(env, base, component);
    if (entry.empty()) return false;
    base = joinHostPath(base, entry);
    if (env.entryKind(base) != EntryKind::kDirectory) return false;
  }
  *reached = base;
  return true;
}

}  // namespace

std::string fileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/:");
  return std::string(
      separator == std::string_view::npos ? path : path.substr(separator + 1));
}

Outcome resolveDosPath(Env& env, std::string_view dosPath, PathUse use,
                       std::string* hostPath) {
  // No DOS or host name holds a NUL byte, and the host would read the path
  // only up to it: a different file from the one the text names.
  if (dosPath.find('\0') != std::string_view::npos) {
    return Outcome::Stop(kPathNotFound, "");
  }
  const bool hostAbsolute = isHostAbsolutePath(dosPath);
  bool rooted = !hostAbsolute && !dosPath.empty() &&
                (dosPath.front() == '\\' || dosPath.front() == '/');
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    rooted = true;
    dosPath.remove_prefix(2);
  }

  std::vector<std::string> components;
  std::string component;
  for (char c : dosPath) {
    if (c == '\\' || c == '/') {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (component.empty()) return Outcome::Stop(kPathNotFound, "");
  const std::string fileName = component;

  std::vector<std::string> bases;
  if (hostAbsolute) {
    bases.push_back(std::string(dosPath.substr(0, 1)));
  } else {
    std::string base = env.currentDirectory();
    bases.push_back(base);
    while (rooted) {
      const std::string parent = hostParentDirectory(base);
      if (parent == base) break;
      bases.push_back(base = parent);
    }
  }

  bool directoriesFound = false;
  for (const std::string& base : bases) {
    std::string directory;
    if (!walkDirectories(env, base, components, &directory)) continue;
    directoriesFound = true;
    const std::string entry = matchEntry(env, directory, fileName);
    if (!entry.empty()) {
      *hostPath = joinHostPath(directory, entry);
      // A directory in the way of a file to create cannot be replaced.
      if (use == PathUse::kCreate &&
          env.entryKind(*hostPath) == EntryKind::kDirectory) {
        return Outcome::Stop(kAccessDenied, "");
      }
      return Outcome();
    }
    if (use == PathUse::kCreate) {
      *hostPath = joinHostPath(directory, upperCase(fileName));
      return Outcome();
    }
  }
  return Outcome::Stop(directoriesFound ? kFileNotFound : kPathNotFound, "");
}

}  // namespace bbs
