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

// The words of a program's command line as DOSBox splits them: only a
// space separates, and a word that starts with a double quote runs to the
// next one and may hold spaces.
std::vector<std::string> wordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (const char c : line) {
    if (quoted) {
      if (c != '"') {
        word.push_back(c);
        continue;
      }
      quoted = false;
      words.push_back(word);
      word.clear();
    } else if (inWord) {
      if (c != ' ') {
        word.push_back(c);
        continue;
      }
      inWord = false;
      words.push_back(word);
      word.clear();
    } else if (c == '"') {
      quoted = true;
    } else if (c != ' ') {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord || quoted) words.push_back(word);
  return words;
}

// The sections DOSBox 0.74 knows; a header naming any other leaves the
// current section open.
bool isDosboxSection(const std::string& name) {
  static constexpr const char* kSections[] = {
      "sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
      "gus", "speaker", "joystick", "serial", "dos",   "ipx",  "autoexec"};
  const std::string lower = lowerCase(name);
  return std::any_of(std::begin(kSections), std::end(kSections),
                     [&lower](const char* known) { return lower == known; });
}

// A command line of the shell split as DOSBox splits it: the command's
// name, lower case, up to a space, a tab, '/' or '='; and the rest.
struct ShellLine {
  std::string name;
  std::string_view rest;
};
ShellLine shellLineOf(std::string_view line) {
  const size_t end = std::min(line.find_first_of(" \t/="), line.size());
  return ShellLine{lowerCase(std::string(line.substr(0, end))),
                   line.substr(end)};
}

// Whether the shell's own command `command` is what `name` runs: the
// shell also ends its own commands' names at '.' and '\\' ("exit.").
bool runsShellCommand(const std::string& name, std::string_view command) {
  if (!name.starts_with(command)) return false;
  return name.size() == command.size() || name[command.size()] == '.' ||
         name[command.size()] == '\\';
}

// The mount program's name as a line may give it: mount, mount.com,
// z:\mount.com; imgmount likewise.
std::string programNameOf(std::string name) {
  if (name.starts_with("z:\\")) {
    name = name.substr(3);
  } else if (name.starts_with("z:")) {
    name = name.substr(2);
  }
  if (name.ends_with(".com")) name.resize(name.size() - 4);
  return name;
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

// The mount command of a shell line running program `name` with the words
// of `rest`, if it is one.
bool parseMountLine(const std::string& name, std::string_view rest,
                    MountCommand* command) {
  if (name != "mount" && name != "imgmount") return false;
  const std::vector<std::string> words = wordsOf(rest);
  *command = MountCommand{};
  command->image = name == "imgmount";
  std::vector<std::string> positional;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string option = lowerCase(words[i]);
    if (option.size() < 2 || option[0] != '-') {
      positional.push_back(words[i]);
      continue;
    }
    if (option == "-u") {
      command->unmount = true;
    } else if (option == "-ro") {
      command->readOnly = true;
    } else if (option == "-t" || option == "-label" || option == "-freesize" ||
               option == "-size" || option == "-usecd" || option == "-fs") {
      // An option with a value.
      if (++i >= words.size()) break;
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
// Reads the configuration file at `hostPath` into `*text`; false when it
// cannot be read, or, with `*distrust` saying why, when a run as root must
// not follow it.
bool readText(Env& env, const std::string& hostPath, std::string* text,
              std::string* distrust) {
  if (env.entryKind(hostPath) != EntryKind::kFile) return false;
  std::unique_ptr<HostFile> file;
  if (const Outcome opened = env.openForReading(hostPath, &file);
      !opened.ok()) {
    *distrust = opened.explanation();
    return false;
  }
  // What it mounts decides which files a run changes: as root, only a
  // file of root's alone is followed.
  *distrust = file->refusalForRoot();
  if (!distrust->empty()) {
    *distrust +=
        "; to fix: chown root: " + hostPath + " && chmod go-w " + hostPath;
    return false;
  }
  const size_t length = static_cast<size_t>(
      std::min<uint64_t>(file->size(), kLongestConfiguration));
  text->assign(length, '\0');
  size_t got = 0;
  if (!file->readAt(0, length, reinterpret_cast<uint8_t*>(text->data()), &got)
           .ok()) {
    return false;
  }
  text->resize(got);
  return true;
}

}  // namespace

void readAutoexec(std::string_view configuration, const std::string& file,
                  Autoexec* autoexec) {
  bool inAutoexec = false;
  int lineNumber = 0;
  size_t start = 0;
  while (start < configuration.size()) {
    size_t end = configuration.find('\n', start);
    if (end == std::string_view::npos) end = configuration.size();
    std::string line = trimmed(configuration.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) continue;
      const std::string name = line.substr(1, close - 1);
      if (isDosboxSection(name)) inAutoexec = lowerCase(name) == "autoexec";
      continue;
    }
    if (!inAutoexec || autoexec->exited) continue;
    if (line[0] == '@') line = trimmed(line.substr(1));
    if (line.starts_with("::") || line.empty()) continue;
    const ShellLine shell = shellLineOf(line);
    const auto uncertain = [&](const char* what) {
      autoexec->uncertain.push_back(
          UncertainLine{file, lineNumber, what, autoexec->mounts.size()});
    };
    if (runsShellCommand(shell.name, "rem")) continue;
    if (line[0] == ':') {
      uncertain("label");
    } else if (line.find('%') != std::string::npos) {
      uncertain("%variable%");
    } else if (runsShellCommand(shell.name, "exit")) {
      autoexec->exited = true;
    } else if (shell.name.size() == 2 && shell.name[1] == ':') {
      autoexec->driveChanged = true;
    } else {
      for (const char* command : {"if", "goto", "call", "choice"}) {
        if (runsShellCommand(shell.name, command)) uncertain(command);
      }
    }
    MountCommand command;
    if (parseMountLine(programNameOf(shell.name), shell.rest, &command)) {
      command.file = file;
      command.lineNumber = lineNumber;
      command.afterDriveChange = autoexec->driveChanged;
      autoexec->mounts.push_back(command);
    }
  }
}

std::vector<MountedDrive> mountDrives(Env& env,
                                      const std::vector<MountCommand>& commands,
                                      const std::string& home,
                                      const std::string& start) {
  std::vector<MountedDrive> drives;
  const auto mounted = [&](char letter) {
    return std::find_if(
        drives.begin(), drives.end(),
        [letter](const MountedDrive& drive) { return drive.letter == letter; });
  };
  for (const MountCommand& command : commands) {
    const auto existing = mounted(command.letter);
    if (command.unmount) {
      if (existing != drives.end()) drives.erase(existing);
      continue;
    }
    if (existing != drives.end()) continue;
    std::string path = expandHome(command.path, home);
    if (!isAbsoluteHostPath(path)) {
      if (start.empty()) continue;
      path = joinHostPath(start, path);
    }
    const EntryKind kind = env.entryKind(path);
    if (command.image) {
      if (kind == EntryKind::kNone || kind == EntryKind::kDirectory) continue;
      drives.push_back(MountedDrive{command.letter, "", command.readOnly});
    } else {
      if (kind != EntryKind::kDirectory) continue;
      drives.push_back(MountedDrive{command.letter, path, command.readOnly});
    }
  }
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

HostNameLetters hostNameLettersOf(const std::string& file) {
  const std::string name = lowerCase(hostFileName(file));
  const std::string folder = lowerCase(hostFileName(hostParentDirectory(file)));
  const auto named = [&](std::string_view folderName, std::string_view prefix) {
    return folder == folderName && name.starts_with(prefix) &&
           name.ends_with(".conf");
  };
  return named("dosbox", "dosbox-staging") || named("dosbox-x", "dosbox-x")
             ? HostNameLetters::kCodePage437
             : HostNameLetters::kHostBytes;
}

MapReading readDriveMap(Env& env, const MapFiles& map, char dataLetter,
                        char bulletinLetter, DriveRoot* root,
                        std::string* note) {
  Autoexec autoexec;
  for (const std::string& file : map.files) {
    std::string text;
    std::string distrust;
    if (!readText(env, file, &text, &distrust)) {
      if (!distrust.empty()) {
        *note = "The emulator's configuration " + file +
                " cannot be followed (" + distrust + ")";
        return MapReading::kUncertain;
      }
      *note = file;
      return MapReading::kUnreadable;
    }
    readAutoexec(text, file, &autoexec);
  }
  std::vector<MountedDrive> drives =
      mountDrives(env, autoexec.mounts, homeFolder(env), map.start);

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
    drive.hostPath = realFolder;
    return true;
  };
  MountedDrive* chosen = nullptr;
  std::vector<std::string> boardFolders;
  for (MountedDrive& drive : drives) {
    std::vector<std::string> below;
    if (!holds(drive, &below)) continue;
    if (chosen == nullptr || drive.letter == dataLetter) {
      chosen = &drive;
      boardFolders = below;
    }
    if (drive.letter == dataLetter) break;
  }

  // The board's own letters must come from plain mount lines; while no
  // drive holds the board, any letter might.
  const std::string boardLetters = {chosen != nullptr ? chosen->letter : '\0',
                                    dataLetter, bulletinLetter};
  const auto ofTheBoard = [&](char letter) {
    return chosen == nullptr ||
           (letter != 0 && boardLetters.find(letter) != std::string::npos);
  };
  const auto uncertain = [note](const std::string& file, int lineNumber,
                                const std::string& what) {
    *note = file + " line " + std::to_string(lineNumber) + ": what this " +
            what + " does is known only once DOSBox runs it; set " +
            "DOSBOX_CONF to a file with plain mount lines; nothing was "
            "changed.";
    return MapReading::kUncertain;
  };
  for (const UncertainLine& line : autoexec.uncertain) {
    for (size_t i = line.mountsBefore;
         chosen != nullptr && i < autoexec.mounts.size(); ++i) {
      if (ofTheBoard(autoexec.mounts[i].letter)) {
        return uncertain(line.file, line.lineNumber, line.what);
      }
    }
  }
  for (const MountCommand& command : autoexec.mounts) {
    if (!ofTheBoard(command.letter) || command.unmount ||
        isAbsoluteHostPath(expandHome(command.path, homeFolder(env)))) {
      continue;
    }
    if (map.start.empty()) {
      *note = command.file + " line " + std::to_string(command.lineNumber) +
              ": the relative path " + command.path +
              " counts from the folder DOSBox is started in: give its " +
              "full path";
      return MapReading::kUncertain;
    }
    if (command.afterDriveChange) {
      return uncertain(command.file, command.lineNumber,
                       "relative mount after a change of drive");
    }
  }
  if (chosen == nullptr) return MapReading::kNotHolding;
  *root = DriveRoot{};
  root->currentLetter = chosen->letter;
  root->boardFolders = boardFolders;
  root->drives = drives;
  // Files joined are one emulator's: one that reads names as DOSBox 0.74
  // does reads them so in all.
  root->hostNameLetters = HostNameLetters::kCodePage437;
  for (const std::string& file : map.files) {
    if (!root->mapFile.empty()) root->mapFile += configurationListSeparator();
    root->mapFile += file;
    if (hostNameLettersOf(file) == HostNameLetters::kHostBytes) {
      root->hostNameLetters = HostNameLetters::kHostBytes;
    }
  }
  return MapReading::kUsed;
}

}  // namespace bbs
