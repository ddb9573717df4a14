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

// A name as DOS reads it: trailing dots and spaces are ignored ("DATA." and
// "DATA " are DATA). "." and ".." keep their meaning.
std::string dosName(std::string name) {
  if (name.find_first_not_of('.') == std::string::npos) return name;
  const size_t last = name.find_last_not_of(". ");
  if (last != std::string::npos) name.erase(last + 1);
  return name;
}

// A DOS path taken apart.
struct DosPath {
  bool hostAbsolute = false;  // a host path that stands as it is
  bool rooted = false;        // a drive letter or a leading backslash
  char letter = 0;            // the drive letter in upper case, or 0
  std::vector<std::string> components;
  bool endsInSeparator = false;
};

// False when the text names nothing: no DOS or host name holds a NUL byte,
// and the host would read the path only up to it, a different file from the
// one the text names.
bool parseDosPath(std::string_view text, DosPath* path) {
  if (text.find('\0') != std::string_view::npos) return false;
  path->hostAbsolute = isHostAbsolutePath(text);
  path->rooted = !path->hostAbsolute && !text.empty() &&
                 (text.front() == '\\' || text.front() == '/');
  if (text.size() >= 2 && text[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(text[0]))) {
    path->rooted = true;
    path->letter =
        static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text.remove_prefix(2);
  }
  std::string component;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!component.empty()) path->components.push_back(dosName(component));
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) path->components.push_back(dosName(component));
  path->endsInSeparator = component.empty();
  return true;
}

// The folders a path is looked up from, nearest first: the current
// directory, and for a rooted path each of its ancestors.
std::vector<std::string> lookupBases(Env& env, const DosPath& path) {
  std::vector<std::string> bases;
  if (path.hostAbsolute) {
    bases.push_back("/");
    return bases;
  }
  std::string base = env.currentDirectory();
  bases.push_back(base);
  while (path.rooted) {
    const std::string parent = hostParentDirectory(base);
    if (parent == base) break;
    bases.push_back(base = parent);
  }
  return bases;
}

// Whether rooted `path` lies on the drive of `root`: the same letter, or no
// letter of its own (the current drive, where the board runs).
bool onDriveOf(const DosPath& path, const DriveRoot& root) {
  return root.found() && path.rooted &&
         (path.letter == 0 || path.letter == root.letter);
}

}  // namespace

std::string fileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/:");
  return std::string(
      separator == std::string_view::npos ? path : path.substr(separator + 1));
}

DriveRoot findDriveRoot(Env& env, std::string_view dataDirectory) {
  DosPath path;
  if (!parseDosPath(dataDirectory, &path) || !path.rooted ||
      path.components.empty()) {
    return DriveRoot{};
  }
  for (const std::string& base : lookupBases(env, path)) {
    std::string reached;
    if (walkDirectories(env, base, path.components, &reached)) {
      return DriveRoot{path.letter, base};
    }
  }
  return DriveRoot{};
}

Outcome resolveDosPath(Env& env, const DriveRoot& root,
                       std::string_view dosPath, PathUse use,
                       std::string* hostPath) {
  DosPath path;
  if (!parseDosPath(dosPath, &path) || path.endsInSeparator ||
      path.components.empty()) {
    return Outcome::Stop(kPathNotFound, "");
  }
  const std::string fileName = path.components.back();
  path.components.pop_back();

  const std::vector<std::string> bases =
      onDriveOf(path, root) ? std::vector<std::string>{root.hostPath}
                            : lookupBases(env, path);
  // The nearest folder with the directories, unless a farther one already
  // holds the file.
  std::string firstDirectory;
  for (const std::string& base : bases) {
    std::string directory;
    if (!walkDirectories(env, base, path.components, &directory)) continue;
    if (firstDirectory.empty()) firstDirectory = directory;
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
  }
  if (firstDirectory.empty()) return Outcome::Stop(kPathNotFound, "");
  if (use == PathUse::kOpen) return Outcome::Stop(kFileNotFound, "");
  *hostPath = joinHostPath(firstDirectory, upperCase(fileName));
  return Outcome();
}

Outcome resolveDosPath(Env& env, std::string_view dosPath, PathUse use,
                       std::string* hostPath) {
  return resolveDosPath(env, DriveRoot{}, dosPath, use, hostPath);
}

Outcome resolveDosDirectory(Env& env, const DriveRoot& root,
                            std::string_view dosDirectory,
                            std::string* hostPath) {
  DosPath path;
  if (!parseDosPath(dosDirectory, &path)) {
    return Outcome::Stop(kPathNotFound, "");
  }
  const std::vector<std::string> bases =
      onDriveOf(path, root) ? std::vector<std::string>{root.hostPath}
                            : lookupBases(env, path);
  for (const std::string& base : bases) {
    if (walkDirectories(env, base, path.components, hostPath)) {
      return Outcome();
    }
  }
  return Outcome::Stop(kPathNotFound, "");
}

}  // namespace bbs
