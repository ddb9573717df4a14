#include "common/drives/board_drives.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/board/cp437.h"
#include "common/drives/drive_map.h"
#include "common/host/host_path.h"

namespace bbs {

namespace {

constexpr char kHowToGiveTheMap[] =
    "name the emulator's configuration file in DOSBOX_CONF";

// The folders, the board directory and each one above it (the top of the
// path only where the host's roots can be drives), under which `directory`
// exists whole.
std::vector<std::string> foldersHolding(Env& env,
                                        const DosDirectory& directory) {
  std::vector<std::string> folders;
  std::string folder = env.currentDirectory();
  for (;;) {
    const std::string parent = hostParentDirectory(folder);
    const bool top = parent == folder;
    if (top && !hostRootCanBeDrive()) break;
    std::string reached;
    if (walkDosNames(env, folder, directory.names, &reached)) {
      folders.push_back(folder);
    }
    if (top) break;
    folder = parent;
  }
  return folders;
}

// Whether the board directory lies below `folder` along a non-empty leading
// part of `directory`'s names.
bool boardLeadsInto(Env& env, const std::string& folder,
                    const DosDirectory& directory) {
  std::vector<std::string> below;
  // An empty `below` means `folder` is the board directory itself; the size limit keeps the range
  // copied next from running past the end of the names.
  if (!hostPathWithin(folder, env.currentDirectory(), &below) ||
      below.empty() || below.size() > directory.names.size()) {
    return false;
  }
  const std::vector<std::string> leading(
      directory.names.begin(),
      directory.names.begin() + static_cast<std::ptrdiff_t>(below.size()));
  std::string reached;
  if (!walkDosNames(env, folder, leading, &reached)) return false;
  std::vector<std::string> reachedBelow;
  return hostPathWithin(folder, reached, &reachedBelow) &&
         reachedBelow == below;
}

DriveRoot driveCAt(Env& env, const std::string& folder) {
  DriveRoot root;
  root.drives.push_back(MountedDrive{'C', folder, false});
  root.currentLetter = 'C';
  // The result can be ignored: `folder` came from foldersHolding(), so it is the board directory
  // or one above it.
  hostPathWithin(folder, env.currentDirectory(), &root.boardFolders);
  return root;
}

// The folders DOSBox may be started in for this board, where it reads a
// dosbox.conf by itself: the board directory and each folder above it, up
// to the home folder when the board lies in it, else up to the host's root.
std::vector<std::string> startFolders(Env& env) {
  std::vector<std::string> folders;
  const std::string home = homeFolder(env);
  const std::string board = env.currentDirectory();
  std::vector<std::string> below;
  const bool inHome = !home.empty() && hostPathWithin(home, board, &below);
  for (std::string folder = board;;) {
    folders.push_back(folder);
    const std::string parent = hostParentDirectory(folder);
    if (parent == folder || (inHome && sameHostName(folder, home))) break;
    folder = parent;
  }
  return folders;
}

// The folder relative mounts of `files` count from: that of the first of
// them that is a dosbox.conf in a start folder, which DOSBox reads when
// started there; empty when none is.
std::string startFolderOf(Env& env, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    for (const std::string& folder : startFolders(env)) {
      std::vector<std::string> below;
      if (hostPathWithin(joinHostPath(folder, "dosbox.conf"), file, &below) &&
          below.empty()) {
        return folder;
      }
    }
  }
  return "";
}

// The maps DOSBox may read by itself for this board, in the order tried:
// a dosbox.conf in a start folder, whose relative paths count from that
// folder; then the user's own files.
std::vector<MapFiles> candidateMaps(Env& env) {
  std::vector<MapFiles> maps;
  for (const std::string& folder : startFolders(env)) {
    const std::string file = joinHostPath(folder, "dosbox.conf");
    if (env.entryKind(file) == EntryKind::kFile) {
      maps.push_back(MapFiles{{file}, folder});
    }
  }
  for (const std::string& file : usualConfigurationFiles(env)) {
    maps.push_back(MapFiles{{file}, ""});
  }
  return maps;
}

// Whether maps `a` and `b` put the board on the same drive and folder, and
// place the board's drive and `letters` on the same host folders.
bool placesAlike(const DriveRoot& a, const DriveRoot& b,
                 std::initializer_list<char> letters) {
  if (a.currentLetter != b.currentLetter ||
      !std::equal(a.boardFolders.begin(), a.boardFolders.end(),
                  b.boardFolders.begin(), b.boardFolders.end(), sameHostName)) {
    return false;
  }
  // The same folder, however its path is written.
  const auto sameFolder = [](const std::string& first,
                             const std::string& second) {
    std::vector<std::string> below;
    return hostPathWithin(first, second, &below) && below.empty();
  };
  std::vector<char> compared = letters;
  compared.push_back(a.currentLetter);
  for (const char letter : compared) {
    if (letter == 0) continue;
    const MountedDrive* first = a.drive(letter);
    const MountedDrive* second = b.drive(letter);
    if ((first == nullptr) != (second == nullptr)) return false;
    if (first != nullptr &&
        (first->image() != second->image() ||
         first->readOnly != second->readOnly ||
         (!first->image() && !sameFolder(first->hostPath, second->hostPath)))) {
      return false;
    }
  }
  return true;
}

// "a, b and c" of the maps' files.
std::string namedList(const std::vector<DriveRoot>& maps) {
  std::string named;
  for (size_t i = 0; i < maps.size(); ++i) {
    if (i > 0) named += i + 1 == maps.size() ? " and " : ", ";
    named += maps[i].mapFile;
  }
  return named;
}

}  // namespace

Outcome findDriveC(Env& env, std::string_view dataDirectory,
                   std::string_view bulletinDirectory, DriveRoot* root) {
  *root = DriveRoot{};
  for (const std::string_view text : {dataDirectory, bulletinDirectory}) {
    DosDirectory directory;
    if (!parseDosDirectory(text, &directory) || !directory.rooted ||
        directory.names.empty() ||
        (directory.letter != 0 && directory.letter != 'C')) {
      continue;
    }
    const std::vector<std::string> folders = foldersHolding(env, directory);
    if (folders.empty()) continue;
    if (folders.size() == 1) {
      *root = driveCAt(env, folders[0]);
      return Outcome();
    }
    std::vector<std::string> leading;
    for (const std::string& folder : folders) {
      if (boardLeadsInto(env, folder, directory)) leading.push_back(folder);
    }
    if (leading.size() == 1) {
      *root = driveCAt(env, leading[0]);
      return Outcome();
    }
    std::string named;
    for (const std::string& folder : folders) {
      named += (named.empty() ? "" : ", ") + folder;
    }
    return Outcome::Stop(kPathNotFound, "")
        .withReason("C: could be any of " + named + ", each holding " +
                    cp437ToUtf8(text) + ": " + kHowToGiveTheMap);
  }
  return Outcome();
}

std::vector<std::string> namedConfigurationFiles(Env& env) {
  std::vector<std::string> files;
  const std::optional<std::string> named =
      env.environmentVariable(kConfigurationVariable);
  if (!named) return files;
  for (size_t start = 0; start <= named->size();) {
    size_t end = named->find(configurationListSeparator(), start);
    if (end == std::string::npos) end = named->size();
    if (end > start) files.push_back(named->substr(start, end - start));
    start = end + 1;
  }
  return files;
}

Outcome findBoardDrives(Env& env, std::string_view dataDirectory,
                        std::string_view bulletinDirectory, DriveRoot* root) {
  DosDirectory data;
  const char dataLetter =
      parseDosDirectory(dataDirectory, &data) ? data.letter : 0;
  DosDirectory bulletins;
  const char bulletinLetter =
      parseDosDirectory(bulletinDirectory, &bulletins) ? bulletins.letter : 0;
  const auto stop = [](const std::string& reason) {
    return Outcome::Stop(kPathNotFound, "").withReason(reason);
  };
  std::string note;
  const std::optional<std::string> named =
      env.environmentVariable(kConfigurationVariable);
  if (named && !named->empty()) {
    MapFiles map;
    map.files = namedConfigurationFiles(env);
    map.start = startFolderOf(env, map.files);
    switch (readDriveMap(env, map, dataLetter, bulletinLetter, root, &note)) {
      case MapReading::kUsed:
        return Outcome();
      case MapReading::kUnreadable:
        return stop(std::string(kConfigurationVariable) + " names " + note +
                    ", which cannot be read");
      case MapReading::kNotHolding:
        return stop("No drive that " + *named + " mounts holds " +
                    env.currentDirectory());
      case MapReading::kUncertain:
        return stop(note);
    }
  }
  // Every file DOSBox may read by itself: dosbox.conf in the folder it is
  // started in, which is the board directory or one above it, else the
  // user's own files. Those whose drives hold the board must agree.
  std::vector<DriveRoot> found;
  for (const MapFiles& map : candidateMaps(env)) {
    DriveRoot candidate;
    switch (
        readDriveMap(env, map, dataLetter, bulletinLetter, &candidate, &note)) {
      case MapReading::kUsed:
        found.push_back(candidate);
        break;
      case MapReading::kUncertain:
        return stop(note);
      case MapReading::kUnreadable:
      case MapReading::kNotHolding:
        break;
    }
  }
  if (found.empty()) {
    return findDriveC(env, dataDirectory, bulletinDirectory, root);
  }
  std::string choices;
  for (const DriveRoot& candidate : found) {
    if (!placesAlike(candidate, found[0], {dataLetter, bulletinLetter})) {
      for (const DriveRoot& each : found) {
        choices += (choices.empty() ? "" : " or ") +
                   std::string("DOSBOX_CONF=") + each.mapFile;
      }
      return stop("The board's drives are placed differently by " +
                  namedList(found) + ": set " + choices +
                  ", the file DOSBox is started with");
    }
  }
  *root = found[0];
  return Outcome();
}

std::string unplacedDriveNote(const DriveRoot& root,
                              std::string_view dosDirectory) {
  DosDirectory directory;
  if (!parseDosDirectory(dosDirectory, &directory)) return "";
  if (directory.letter == 0 && !directory.rooted) return "";
  const char letter =
      directory.letter != 0 ? directory.letter : root.currentLetter;
  const std::string name = letter != 0 ? std::string(1, letter) + ":" : "C:";
  const MountedDrive* drive = root.drive(letter);
  if (drive != nullptr && !drive->image()) return "";
  if (!root.mapFile.empty()) {
    return nothingChanged(drive != nullptr
                              ? name + " is a disk image in " + root.mapFile +
                                    ", which the programs cannot reach"
                              : name + " is not a drive " + root.mapFile +
                                    " mounts");
  }
  // Without a map only C: can be found; a C: found nowhere is simply a
  // path that does not exist.
  if (letter == 0 || letter == 'C') return "";
  return nothingChanged(
      name +
      " is known only from the emulator's configuration: " + kHowToGiveTheMap);
}

Outcome explainedDrive(const DriveRoot& root, std::string_view dosDirectory,
                       const Outcome& outcome) {
  if (outcome.ok() || outcome.errorNumber() != kPathNotFound) return outcome;
  const std::string note = unplacedDriveNote(root, dosDirectory);
  return note.empty() ? outcome : outcome.explained(note);
}

}  // namespace bbs
