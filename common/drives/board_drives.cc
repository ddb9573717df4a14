#include "common/drives/board_drives.h"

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

// The folders, the board directory and each one above it but the host's
// root, under which `directory` exists whole.
std::vector<std::string> foldersHolding(Env& env,
                                        const DosDirectory& directory) {
  std::vector<std::string> folders;
  std::string folder = env.currentDirectory();
  for (;;) {
    const std::string parent = hostParentDirectory(folder);
    if (parent == folder) break;  // the host's root is never a drive
    std::string reached;
    if (walkDosNames(env, folder, directory.names, &reached)) {
      folders.push_back(folder);
    }
    folder = parent;
  }
  return folders;
}

// Whether the board directory lies below `folder` along a non-empty leading
// part of `directory`'s names.
bool boardLeadsInto(Env& env, const std::string& folder,
                    const DosDirectory& directory) {
  std::vector<std::string> below;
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
  hostPathWithin(folder, env.currentDirectory(), &root.boardFolders);
  return root;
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
        .explained("C: could be any of " + named + ", each holding " +
                   cp437ToUtf8(text) + ": " + kHowToGiveTheMap +
                   "; nothing was changed.");
  }
  return Outcome();
}

Outcome findBoardDrives(Env& env, std::string_view dataDirectory,
                        std::string_view bulletinDirectory, DriveRoot* root) {
  DosDirectory data;
  const char dataLetter =
      parseDosDirectory(dataDirectory, &data) ? data.letter : 0;
  const std::optional<std::string> named =
      env.environmentVariable(kConfigurationVariable);
  if (named && !named->empty()) {
    switch (readDriveMap(env, *named, dataLetter, root)) {
      case MapReading::kUsed:
        return Outcome();
      case MapReading::kUnreadable:
        return Outcome::Stop(kPathNotFound, "")
            .explained(std::string(kConfigurationVariable) + " names " +
                       *named + ", which cannot be read; nothing was changed.");
      case MapReading::kNotHolding:
        return Outcome::Stop(kPathNotFound, "")
            .explained("No drive that " + *named + " mounts holds " +
                       env.currentDirectory() + "; nothing was changed.");
    }
  }
  for (const std::string& file : usualConfigurationFiles(env)) {
    if (readDriveMap(env, file, dataLetter, root) == MapReading::kUsed) {
      return Outcome();
    }
  }
  return findDriveC(env, dataDirectory, bulletinDirectory, root);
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
    return drive != nullptr ? name + " is a disk image in " + root.mapFile +
                                  ", which the programs cannot reach; "
                                  "nothing was changed."
                            : name + " is not a drive " + root.mapFile +
                                  " mounts; nothing was changed.";
  }
  // Without a map only C: can be found; a C: found nowhere is simply a
  // path that does not exist.
  if (letter == 0 || letter == 'C') return "";
  return name + " is known only from the emulator's configuration: " +
         kHowToGiveTheMap + "; nothing was changed.";
}

Outcome explainedDrive(const DriveRoot& root, std::string_view dosDirectory,
                       const Outcome& outcome) {
  if (outcome.ok() || outcome.errorNumber() != kPathNotFound) return outcome;
  const std::string note = unplacedDriveNote(root, dosDirectory);
  return note.empty() ? outcome : outcome.explained(note);
}

}  // namespace bbs
