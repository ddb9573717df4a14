#include "common/drives/dos_path.h"

#include <algorithm>
#include <cctype>

#include "common/drives/dosbox_names.h"
#include "common/host/host_path.h"

namespace bbs {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A name as DOS reads it: trailing dots and spaces are ignored ("DATA." and
// "DATA " are DATA), letters are upper case, and the name is cut to 8.3.
// "." and ".." keep their meaning. False for a name with a second dot,
// which DOS refuses.
bool dosName(std::string name, std::string* result) {
  if (name == "." || name == "..") {
    *result = name;
    return true;
  }
  const size_t last = name.find_last_not_of(". ");
  name.erase(last == std::string::npos ? 0 : last + 1);
  if (name.empty()) return false;
  for (char& c : name) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    if (name.find('.', dot + 1) != std::string::npos) return false;
    *result = name.substr(0, std::min<size_t>(dot, 8)) + name.substr(dot, 4);
  } else {
    *result = name.substr(0, 8);
  }
  return true;
}

bool hasHighBytes(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80;
  });
}

// The host name of the entry of `folder` that DOS name `name` names, as the
// emulator names the folder's entries, reading letters outside ASCII as
// `letters` says: by code page 437 letters (DOSBox Staging, DOSBox-X), byte
// by byte (DOSBox 0.74), or, unknown, the first and, where that finds
// nothing, the second; the two differ only for names outside ASCII. Empty
// if none.
std::string findEntry(Env& env, const std::string& folder,
                      const std::string& name,
                      std::optional<HostNameLetters> letters) {
  if (letters == HostNameLetters::kHostBytes && hasHighBytes(name)) {
    return std::string();
  }
  // A folder that may be entered but not listed still has its entries.
  const auto probed = [&]() {
    return env.entryKind(joinHostPath(folder, name)) != EntryKind::kNone
               ? name
               : std::string();
  };
  if (DosboxFolderNames::isPlain(name)) {
    // One pass keeping no name but the one found: a folder of a million
    // names costs no more memory than one.
    std::string found;
    const bool listed = env.forEachEntry(folder, [&](std::string_view entry) {
      if (found.empty() && DosboxFolderNames::bearsPlainName(entry, name)) {
        found = entry;
      }
    });
    return listed ? found : probed();
  }
  // The readings wanted in the one pass, each keeping only the host names
  // that may bear the name.
  const bool byLetters = letters != HostNameLetters::kHostBytes;
  const bool byBytes = letters != HostNameLetters::kCodePage437;
  DosboxFolderNames asLetters(HostNameLetters::kCodePage437, name);
  DosboxFolderNames asBytes(HostNameLetters::kHostBytes, name);
  bool anyEntry = false, highBytes = false;
  env.forEachEntry(folder, [&](std::string_view entry) {
    anyEntry = true;
    highBytes = highBytes || hasHighBytes(entry);
    if (byLetters) asLetters.add(entry);
    if (byBytes) asBytes.add(entry);
  });
  if (!anyEntry) return probed();
  std::string found = byLetters ? asLetters.hostNameOf(name) : std::string();
  if (found.empty() && byBytes && (highBytes || !byLetters)) {
    found = asBytes.hostNameOf(name);
  }
  return found;
}

// A place on a drive: the drive's folder and the host names below it.
struct Place {
  std::string base;
  std::vector<std::string> below;
  bool readOnly = false;
  std::optional<HostNameLetters> letters;

  std::string hostPath() const {
    std::string path = base;
    for (const std::string& name : below) path = joinHostPath(path, name);
    return path;
  }
};

// Walks `names` from `*place`; false when one is missing or no folder.
bool walk(Env& env, const std::vector<std::string>& names, Place* place) {
  for (const std::string& name : names) {
    if (name == ".") continue;
    if (name == "..") {
      if (!place->below.empty()) place->below.pop_back();
      continue;
    }
    const std::string entry =
        findEntry(env, place->hostPath(), name, place->letters);
    if (entry.empty()) return false;
    place->below.push_back(entry);
    if (env.entryKind(place->hostPath()) != EntryKind::kDirectory) {
      return false;
    }
  }
  return true;
}

// Where `path` starts: the root of its drive, or for a relative path the
// board directory (the current directory on another drive is its root, as
// in a fresh DOS session). Fails with 3 for a drive the run cannot place.
Outcome startOf(Env& env, const DriveRoot& root, const DosDirectory& path,
                Place* place) {
  const char letter = path.letter != 0 ? path.letter : root.currentLetter;
  if (letter == 0) {
    // No drive known: only a relative path leads anywhere, and it never
    // leaves the board directory.
    if (path.rooted || path.letter != 0) {
      return Outcome::Stop(kPathNotFound, "");
    }
    *place = Place{env.currentDirectory(), {}, false, root.hostNameLetters};
    return Outcome();
  }
  const MountedDrive* drive = root.drive(letter);
  if (drive == nullptr || drive->image()) {
    return Outcome::Stop(kPathNotFound, "");
  }
  *place = Place{drive->hostPath, {}, drive->readOnly, root.hostNameLetters};
  if (!path.rooted && letter == root.currentLetter) {
    place->below = root.boardFolders;
  }
  return Outcome();
}

}  // namespace

const MountedDrive* DriveRoot::drive(char letter) const {
  for (const MountedDrive& each : drives) {
    if (each.letter == letter) return &each;
  }
  return nullptr;
}

bool parseDosDirectory(std::string_view text, DosDirectory* directory) {
  // No DOS name holds a NUL byte, and the host would read the path only up
  // to it, a different file from the one the text names.
  if (text.find('\0') != std::string_view::npos) return false;
  *directory = DosDirectory{};
  if (text.size() >= 2 && text[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(text[0]))) {
    directory->letter =
        static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text.remove_prefix(2);
  }
  directory->rooted = !text.empty() && isSeparator(text.front());
  std::string component;
  const auto addComponent = [&]() {
    if (component.empty()) return true;
    std::string name;
    if (!dosName(component, &name)) return false;
    directory->names.push_back(name);
    component.clear();
    return true;
  };
  for (char c : text) {
    if (isSeparator(c)) {
      if (!addComponent()) return false;
    } else {
      component.push_back(c);
    }
  }
  return addComponent();
}

bool walkDosNames(Env& env, const std::string& base,
                  const std::vector<std::string>& names, std::string* reached) {
  Place place{base, {}, false, std::nullopt};
  if (!walk(env, names, &place)) return false;
  *reached = place.hostPath();
  return true;
}

std::string fileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/:");
  return std::string(
      separator == std::string_view::npos ? path : path.substr(separator + 1));
}

Outcome resolveDosPath(Env& env, const DriveRoot& root,
                       std::string_view dosPath, PathUse use,
                       std::string* hostPath) {
  DosDirectory path;
  if (!parseDosDirectory(dosPath, &path) || path.names.empty() ||
      isSeparator(dosPath.back())) {
    return Outcome::Stop(kPathNotFound, "");
  }
  const std::string fileName = path.names.back();
  path.names.pop_back();
  if (fileName == "." || fileName == "..") {
    return Outcome::Stop(kPathNotFound, "");
  }
  Place place;
  if (Outcome outcome = startOf(env, root, path, &place); !outcome.ok()) {
    return outcome;
  }
  if (!walk(env, path.names, &place)) return Outcome::Stop(kPathNotFound, "");

  const std::string folder = place.hostPath();
  const std::string entry =
      findEntry(env, folder, fileName, root.hostNameLetters);
  if (use == PathUse::kOpen) {
    if (entry.empty()) return Outcome::Stop(kFileNotFound, "");
    *hostPath = joinHostPath(folder, entry);
    return Outcome();
  }
  *hostPath = joinHostPath(folder, entry.empty() ? fileName : entry);
  // A CD-ROM takes no file, and a directory in the way of a file to create
  // cannot be replaced.
  if (place.readOnly) return Outcome::Stop(kAccessDenied, "");
  if (!entry.empty() && env.entryKind(*hostPath) == EntryKind::kDirectory) {
    return Outcome::Stop(kAccessDenied, "")
        .withReason(fileName + " cannot be replaced (a directory)");
  }
  return Outcome();
}

Outcome resolveDosDirectory(Env& env, const DriveRoot& root,
                            std::string_view dosDirectory,
                            std::string* hostPath) {
  DosDirectory path;
  if (!parseDosDirectory(dosDirectory, &path)) {
    return Outcome::Stop(kPathNotFound, "");
  }
  Place place;
  if (Outcome outcome = startOf(env, root, path, &place); !outcome.ok()) {
    return outcome;
  }
  if (!walk(env, path.names, &place)) return Outcome::Stop(kPathNotFound, "");
  *hostPath = place.hostPath();
  return Outcome();
}

}  // namespace bbs
