#include "common/dos_path.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "common/cp437.h"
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

// A stored name as the host spells it: bytes above 0x7F are CP437 letters,
// shown in UTF-8 (the host's own spelling on POSIX, and what Windows names
// turn into inside the programs). Empty when the name is plain ASCII.
std::string hostSpelling(const std::string& name) {
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
  return plain ? std::string() : cp437ToUtf8(name);
}

// A DOS alias BASE~N or BASE~N.EXT, as DOSBox gives a long host name.
struct Alias {
  std::string base;       // upper case
  int number = 0;         // N, 1 or more
  std::string extension;  // upper case, without the dot; may be empty
};

std::optional<Alias> parseAlias(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension =
      dot == std::string::npos ? "" : name.substr(dot + 1);
  const size_t tilde = stem.rfind('~');
  if (tilde == std::string::npos || tilde == 0 || stem.size() > 8 ||
      extension.size() > 3 || tilde + 1 == stem.size()) {
    return std::nullopt;
  }
  int number = 0;
  for (size_t i = tilde + 1; i < stem.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(stem[i]))) return std::nullopt;
    number = number * 10 + (stem[i] - '0');
  }
  if (number < 1) return std::nullopt;
  return Alias{upperCase(stem.substr(0, tilde)), number, upperCase(extension)};
}

// Whether host entry `entry` is one DOSBox gives an alias of `alias`'s form:
// a name that does not fit 8.3 (a stem longer than 8, an extension longer
// than 3, or a space in it) whose alias stem and extension are `alias`'s.
bool takesAlias(const std::string& entry, const Alias& alias) {
  const size_t dot = entry.rfind('.');
  const std::string stem =
      dot == std::string::npos || dot == 0 ? entry : entry.substr(0, dot);
  const std::string extension =
      dot == std::string::npos || dot == 0 ? "" : entry.substr(dot + 1);
  const bool needsAlias = stem.size() > 8 || extension.size() > 3 ||
                          entry.find(' ') != std::string::npos;
  if (!needsAlias) return false;
  std::string aliasStem;
  for (char c : upperCase(stem)) {
    if (c != ' ' && c != '.') aliasStem.push_back(c);
  }
  const size_t kept = 8 - (1 + std::to_string(alias.number).size());
  return aliasStem.substr(0, kept) == alias.base &&
         upperCase(extension.substr(0, 3)) == alias.extension;
}

// The entry of `directory` that `name` names, trying in turn: the exact
// name; its CP437 letters as the host spells them; either regardless of
// case (the first in name order); and, for a DOS alias such as TELEGA~1,
// the N-th long name of that stem in the order the host lists the folder,
// as DOSBox numbers them. Empty if none. On a case-blind host the listing
// gives the entry's own spelling.
std::string matchEntry(Env& env, const std::string& directory,
                       const std::string& name) {
  const std::vector<std::string> listed = env.listDirectory(directory);
  const std::string spelled = hostSpelling(name);
  for (const std::string& wanted : {name, spelled}) {
    if (!wanted.empty() &&
        std::find(listed.begin(), listed.end(), wanted) != listed.end()) {
      return wanted;
    }
  }
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& wanted : {name, spelled}) {
    if (wanted.empty()) continue;
    const std::string upper = upperCase(wanted);
    for (const std::string& entry : sorted) {
      if (upperCase(entry) == upper) return entry;
    }
  }
  if (const std::optional<Alias> alias = parseAlias(name)) {
    int seen = 0;
    for (const std::string& entry : listed) {
      if (takesAlias(entry, *alias) && ++seen == alias->number) return entry;
    }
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
        return Outcome::Stop(kAccessDenied, "")
            .explained(
                upperCase(fileName) +
                " cannot be replaced (a directory); nothing was changed.");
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
