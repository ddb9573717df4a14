/*
 * Turns the text of a DOSBox configuration file into the drives it would leave mounted, and picks
 * the one that holds the board. Text is first cut into mount commands without looking at the host;
 * the commands are then replayed in order against the host's files, where a refused mount leaves
 * no trace. readDriveMap runs the whole chain and compares each drive's folder with the current
 * directory, filling the caller's root only when a drive fits. Failures come back as false, an
 * empty result or a MapReading value.
 */
#include "common/drives/drive_map.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/host/host_path.h"

namespace bbs {

namespace {

// Configuration files are a few kilobytes; more is not read.
constexpr size_t kLongestConfiguration = 1 << 20;

// Works byte by byte. The cast matters because tolower is undefined for a negative char, which
// bytes above 127 can be.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Taking "\r" off as well lets files with CR LF line ends read like the others. Blank text must
// return early, since substr from npos would throw.
std::string trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

// The words of a command line; a word in double quotes may hold spaces.
std::vector<std::string> wordsOf(const std::string& line) {
  // Quotes switch `quoted` and are dropped, so a quoted part may sit inside a word. `inWord` is
  // kept apart from `word` so that an empty pair of quotes still counts as a word. A quote left
  // open runs to the end of the line.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A drive letter as a mount line gives it: "c" or "c:".
char driveLetterOf(const std::string& word) {
  // Returns 0 for anything else, such as "cd" or "1", which parseMountLine takes as no mount.
  if (word.empty() || word.size() > 2 ||
      !std::isalpha(static_cast<unsigned char>(word[0])) ||
      (word.size() == 2 && word[1] != ':')) {
    return 0;
  }
  return static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// The mount command of one [autoexec] line, if it is one.
bool parseMountLine(const std::string& line, MountCommand* command) {
  // Sorts the words into options and positional words, so options may stand before, between or
  // after the letter and the path. On false, `*command` may be half filled and must not be used.
  std::vector<std::string> words = wordsOf(line);
  if (words.empty()) return false;
  const std::string name = lowerCase(words[0]);
  if (name != "mount" && name != "imgmount") return false;
  *command = MountCommand{};
  command->image = name == "imgmount";
  std::vector<std::string> positional;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string option = lowerCase(words[i]);
    if (option.size() < 2 || option[0] != '-') {
      positional.push_back(words[i]);
      continue;
    }
    // Takes no value, so in "mount -u c" the letter stays positional.
    if (option == "-u") {
      command->unmount = true;
    } else if (option == "-ro") {
      command->readOnly = true;
    } else if (option == "-t" || option == "-label" || option == "-freesize" ||
               option == "-size" || option == "-usecd" || option == "-fs") {
      // An option with a value.
      if (++i >= words.size()) break;
      // The values of the other options are only stepped over. Without that, "mount f -freesize
      // 100 /srv/big" would take 100 for the path.
      if (option == "-t") {
        const std::string type = lowerCase(words[i]);
        if (type == "overlay") return false;
        if (type == "cdrom" || type == "floppy") command->readOnly = true;
      }
    }
  }
  if (positional.empty()) return false;
  command->letter = driveLetterOf(positional[0]);
  if (command->letter == 0) return false;
  // Must come before the path is asked for, since an unmount names only a letter.
  if (command->unmount) return true;
  if (positional.size() < 2) return false;  // "mount c" only lists
  command->path = positional[1];
  return true;
}

// `path` with a leading "~" as `home`.
std::string expandHome(const std::string& path, const std::string& home) {
  // Without a home the path is left as it is. "~/dos" loses its first two characters and "dos" is
  // joined to `home`; a backslash after the "~" works the same way.
  if (home.empty() || path.empty() || path[0] != '~') return path;
  if (path.size() == 1) return home;
  if (path[1] != '/' && path[1] != '\\') return path;  // ~user stays
  return joinHostPath(home, path.substr(2));
}

// The whole text of the file at `hostPath`; false when it cannot be read.
bool readText(Env& env, const std::string& hostPath, std::string* text) {
  if (env.entryKind(hostPath) != EntryKind::kFile) return false;
  std::unique_ptr<HostFile> file;
  if (!env.openForReading(hostPath, &file).ok()) return false;
  // A longer file is not refused: its first 1,048,576 bytes are read and the rest is passed over.
  const size_t length = static_cast<size_t>(
      std::min<uint64_t>(file->size(), kLongestConfiguration));
  text->assign(length, '\0');
  size_t got = 0;
  if (!file->readAt(0, length, reinterpret_cast<uint8_t*>(text->data()), &got)
           .ok()) {
    return false;
  }
  // The buffer had to be full size before the read; a read that got less would otherwise leave
  // zero bytes at the end.
  text->resize(got);
  return true;
}

}  // namespace

std::vector<MountCommand> parseAutoexecMounts(std::string_view configuration) {
  std::vector<MountCommand> commands;
  bool inAutoexec = false;
  size_t start = 0;
  // With "<=", empty text or text ending in a newline gives one last empty line, which is skipped.
  // At the end of the text `start` becomes size + 1, which stops the loop.
  while (start <= configuration.size()) {
    size_t end = configuration.find('\n', start);
    if (end == std::string_view::npos) end = configuration.size();
    std::string line = trimmed(configuration.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Any line starting with "[" ends the section before it, even one without a closing bracket.
      // `close` is tested first because npos is no usable length.
      inAutoexec = close != std::string::npos &&
                   lowerCase(trimmed(line.substr(1, close - 1))) == "autoexec";
      continue;
    }
    if (!inAutoexec || line[0] == '#' || line[0] == '%') continue;
    // The "@" goes before the comment test, so "@rem mount c /old" is passed over too.
    if (line[0] == '@') line = trimmed(line.substr(1));
    const std::string lower = lowerCase(line);
    // "rem" must be the whole line or be followed by a space or tab; a longer word that merely
    // starts with it is not a comment.
    if (lower.rfind("::", 0) == 0 || lower == "rem" ||
        lower.rfind("rem ", 0) == 0 || lower.rfind("rem\t", 0) == 0) {
      continue;
    }
    MountCommand command;
    if (parseMountLine(line, &command)) commands.push_back(command);
  }
  return commands;
}

// Replays the commands one after another. A letter is taken only by a mount that passed every
// check, so a later line may still use a letter whose earlier mount was refused.
std::vector<MountedDrive> mountDrives(Env& env,
                                      const std::vector<MountCommand>& commands,
                                      const std::string& home) {
  std::vector<MountedDrive> drives;
  const auto mounted = [&](char letter) {
    return std::find_if(
        drives.begin(), drives.end(),
        [letter](const MountedDrive& drive) { return drive.letter == letter; });
  };
  for (const MountCommand& command : commands) {
    // Looked up anew for each command, because adding or erasing a drive can invalidate earlier
    // iterators.
    const auto existing = mounted(command.letter);
    if (command.unmount) {
      if (existing != drives.end()) drives.erase(existing);
      continue;
    }
    if (existing != drives.end()) continue;
    const std::string path = expandHome(command.path, home);
    if (!isAbsoluteHostPath(path)) continue;
    const EntryKind kind = env.entryKind(path);
    if (command.image) {
      if (kind == EntryKind::kNone || kind == EntryKind::kDirectory) continue;
      drives.push_back(MountedDrive{command.letter, "", command.readOnly});
    } else {
      if (kind != EntryKind::kDirectory) continue;
      drives.push_back(MountedDrive{command.letter, path, command.readOnly});
    }
  }
  // Letters are unique by now, so the order is fully settled. readDriveMap depends on it: its
  // first drive is the lowest letter, not the first line of the file.
  std::sort(drives.begin(), drives.end(),
            [](const MountedDrive& a, const MountedDrive& b) {
              return a.letter < b.letter;
            });
  return drives;
}

std::vector<std::string> filesNamedLike(Env& env, const std::string& folder,
                                        std::string_view prefix,
                                        std::string_view suffix) {
  std::vector<std::string> names;
  for (const std::string& name : env.listDirectory(folder)) {
    const std::string lower = lowerCase(name);
    // The length test keeps prefix and suffix from sharing characters, and ensures that `stem`
    // below never subtracts more than the name holds.
    if (lower.size() >= prefix.size() + suffix.size() &&
        lower.starts_with(lowerCase(std::string(prefix))) &&
        lower.ends_with(lowerCase(std::string(suffix)))) {
      names.push_back(name);
    }
  }
  // By name without the suffix, highest first: dosbox-0.74-3 before
  // dosbox-0.74.
  const auto stem = [&suffix](const std::string& name) {
    return name.substr(0, name.size() - suffix.size());
  };
  // Whole names would sort wrongly: "-" comes before "." in ASCII, so dosbox-0.74.conf would rank
  // above dosbox-0.74-3.conf. Without the suffix the shorter stem is a prefix of the longer one
  // and ranks below it.
  std::sort(names.begin(), names.end(),
            [&stem](const std::string& a, const std::string& b) {
              return stem(a) > stem(b);
            });
  std::vector<std::string> files;
  for (const std::string& name : names) {
    files.push_back(joinHostPath(folder, name));
  }
  return files;
}

std::string homeFolder(Env& env) {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    const std::optional<std::string> value = env.environmentVariable(name);
    // A variable that is set but empty counts as unset, so the next one is tried.
    if (value && !value->empty()) return *value;
  }
  return "";
}

// `*root` is written only on kUsed; on the other results it keeps what it held.
MapReading readDriveMap(Env& env, const std::string& hostPath, char dataLetter,
                        DriveRoot* root) {
  std::string text;
  if (!readText(env, hostPath, &text)) return MapReading::kUnreadable;
  std::vector<MountedDrive> drives =
      mountDrives(env, parseAutoexecMounts(text), homeFolder(env));

  const std::string board = env.currentDirectory();
  const std::string realBoard = env.realPath(board);
  // Whether `drive` holds the board directory, as the shell names it or
  // with every link resolved; the names below its folder go to `*below`.
  const auto holds = [&](MountedDrive& drive, std::vector<std::string>* below) {
    if (drive.image()) return false;
    if (hostPathWithin(drive.hostPath, board, below)) return true;
    const std::string realFolder = env.realPath(drive.hostPath);
    if (realFolder.empty() || realBoard.empty() ||
        !hostPathWithin(realFolder, realBoard, below)) {
      return false;
    }
    // `*below` was worked out from the resolved paths, so the drive must carry the resolved folder
    // too, or folder and names would not join up to the board. The change reaches `root->drives`,
    // since `drive` is an element of that list.
    drive.hostPath = realFolder;
    return true;
  };
  MountedDrive* chosen = nullptr;
  std::vector<std::string> boardFolders;
  for (MountedDrive& drive : drives) {
    std::vector<std::string> below;
    if (!holds(drive, &below)) continue;
    // The first holder is kept unless the data letter's drive holds the board as well. With C on
    // home/dos and D on home, both above home/dos/TG, data letter D first takes C and then
    // replaces it with D, while data letter E stays with C. `chosen` points into `drives`, which
    // must not grow or shrink until it has been used.
    if (chosen == nullptr || drive.letter == dataLetter) {
      chosen = &drive;
      boardFolders = below;
    }
    if (drive.letter == dataLetter) break;
  }
  if (chosen == nullptr) return MapReading::kNotHolding;
  *root = DriveRoot{};
  root->currentLetter = chosen->letter;
  root->boardFolders = boardFolders;
  root->drives = drives;
  root->mapFile = hostPath;
  return MapReading::kUsed;
}

}  // namespace bbs
