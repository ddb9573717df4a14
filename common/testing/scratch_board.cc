/*
 * Gives tests a scratch folder to build boards in, helpers that fill it and read it back, and a
 * FakeEnv that wraps a real environment. FakeEnv passes file operations on to its target, but logs
 * replacements, renames and flushes in one list of events, so a test can check their order, and it
 * can make replacements fail from a chosen one on. Environment variables and drive space come from
 * values the test sets. The remaining helpers replace files through the board's own replacement
 * code and set process variables for a scope.
 */
#include "common/testing/scratch_board.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/board/replacement.h"
#include "common/drives/dos_path.h"
#include "common/drives/dosbox_names.h"
#include "common/host/host_path.h"
#include "common/host/replacement_names.h"

namespace bbs::testing {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kEveryoneEnters =
    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
    fs::perms::others_read | fs::perms::others_exec;

// The system's temporary directory, or /tmp when a user other than its
// owner could not pass through it or one of the folders above it (a
// TMPDIR of mode 0700).
fs::path scratchParent() {
  const fs::path temporary = fs::temp_directory_path();
#ifdef _WIN32
  return temporary;
#else
  // Walks from the folder up to the root, which is checked too: for /home/a/tmp it looks at
  // /home/a/tmp, /home/a, /home and /. One folder that others cannot enter, or whose mode cannot
  // be read, is enough to fall back to /tmp.
  for (fs::path folder = fs::absolute(temporary);;
       folder = folder.parent_path()) {
    std::error_code error;
    const fs::perms mode = fs::status(folder, error).permissions();
    if (error || (mode & fs::perms::others_exec) == fs::perms::none) {
      return "/tmp";
    }
    if (folder == folder.root_path()) return temporary;
  }
#endif
}

}  // namespace

// Paths in the tests are UTF-8, as inside the programs; Windows would read
// a plain narrow path in its ANSI code page instead.
fs::path utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Makes the folder under a random name. create_directory returns false when the name is taken, so
// a collision just draws another name, up to 100 times.
ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  const fs::path parent = scratchParent();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A name that fits DOS (B and 7 hex digits), so that the folder's DOS
    // name is its own and never an alias that other folders beside it
    // could move.
    char name[16];
    // The mask keeps 28 bits, which is at most 7 hex digits, and the zeros pad shorter numbers:
    // 0x1A2B gives B0001A2B, 8 characters in all.
    std::snprintf(name, sizeof name, "B%07X",
                  static_cast<unsigned>(random() & 0xFFFFFFF));
    const fs::path candidate = parent / name;
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // Set explicitly because the process's umask may have taken rights away at creation, and a
      // program run as another user must be able to enter.
      fs::permissions(candidate, kEveryoneEnters, error);
      path_ = utf8Text(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDirectory::~ScratchDirectory() {
  // A test may leave read-only directories, whose entries could not be
  // removed otherwise.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The owner's rights are added to each folder before increment() descends into it, or its
  // entries could not be listed. Links are left out because changing permissions would follow them
  // to a target that may lie outside the scratch folder.
  for (auto entry = fs::recursive_directory_iterator(path_, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all,
                      fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void makeDirectories(const std::string& path) {
  fs::create_directories(utf8Path(path));
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(utf8Path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites one record in place; opening for both input and output keeps the other bytes and
// needs the file to exist. The offset comes from the record's own length, so pass a whole record:
// index 3 with 100 bytes lands at byte 300.
void writeRecordAt(const std::string& path, uint64_t index,
                   const std::string& record) {
  std::fstream file(utf8Path(path),
                    std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(index * record.size()));
  file.write(record.data(), static_cast<std::streamsize>(record.size()));
}

// Goes down from the root one name at a time, turning each into its DOS name within its folder.
// For names tmp and B0001A2B it lists / and then /tmp. The result is empty when a name is not in
// its folder's listing.
std::string dosPathFromHostRoot(const std::string& hostPath) {
  const std::vector<std::string> names = hostPathNames(hostPath);
  std::string folder;
  std::string dosPath = "C:";
  for (const std::string& name : names) {
    if (folder.empty() && name.find_first_of("\\/") != std::string::npos) {
      folder = name;  // a Windows drive's root, "C:\\"
      continue;
    }
    if (folder.empty()) folder = "/";
    // The whole folder is listed since a DOS alias can depend on the neighbouring names. dosNames
    // runs parallel to listed, so the position found in one indexes the other.
    const std::vector<std::string> listed =
        Env::Default()->listDirectory(folder);
    const std::vector<std::string> dosNames =
        DosboxFolderNames(listed, HostNameLetters::kHostBytes).dosNames();
    const auto found = std::find(listed.begin(), listed.end(), name);
    if (found == listed.end()) return "";
    dosPath += "\\" + dosNames[static_cast<size_t>(found - listed.begin())];
    folder = joinHostPath(folder, name);
  }
  return dosPath;
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream file(utf8Path(path), std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(utf8Path(path))) {
    names.push_back(utf8Text(entry.path().filename()));
  }
  // Directory iteration has no specified order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Maps each regular file's path below root, with "/" as separator on every host, to its bytes.
// Folders themselves are not recorded, so an empty one added or removed makes no difference
// between two snapshots.
Snapshot snapshot(const std::string& root) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(utf8Path(root))) {
    if (entry.is_regular_file()) {
      const std::u8string relative =
          fs::relative(entry.path(), utf8Path(root)).generic_u8string();
      files[std::string(relative.begin(), relative.end())] =
          readFile(utf8Text(entry.path()));
    }
  }
  return files;
}

// Takes ints so that bytes above 127 and zeros can be written plainly, as in bytes({0, 255}),
// which gives two characters.
std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) result.push_back(static_cast<char>(value));
  return result;
}

namespace {

// A real file whose flushes to disk go into the host's event log. Stores
// through a map of it are writes of this file, flushed by its sync().
class LoggedFile : public HostFileWrapper {
 public:
  LoggedFile(std::unique_ptr<HostFile> file, std::string name,
             std::vector<std::string>* events)
      : HostFileWrapper(std::move(file)),
        name_(std::move(name)),
        events_(events) {}
  Outcome sync() override {
    // Logged before the flush is tried, so a failed flush shows in the events too.
    events_->push_back("sync " + name_);
    return target()->sync();
  }
  Outcome mapShared(std::unique_ptr<SharedFileMap>* map) override {
    // Uses HostFile's own mapping rather than the target's, which would bypass this object's
    // sync() and leave the flush out of the log.
    return HostFile::mapShared(map);
  }

 private:
  std::string name_;
  std::vector<std::string>* events_;
};

}  // namespace

// Only a successful open is wrapped. The wrapper keeps a pointer to events, so the file must not
// outlive this FakeEnv.
Outcome FakeEnv::openExisting(const std::string& hostPath,
                              std::unique_ptr<HostFile>* file) {
  std::unique_ptr<HostFile> real;
  const Outcome outcome = target()->openExisting(hostPath, &real);
  if (outcome.ok()) {
    *file = std::make_unique<LoggedFile>(std::move(real),
                                         hostFileName(hostPath), &events);
  }
  return outcome;
}

Outcome FakeEnv::createNewFile(const std::string& hostPath,
                               const std::string* like,
                               std::unique_ptr<HostFile>* file) {
  const std::optional<ReplacementName> made =
      parseReplacementName(hostFileName(hostPath));
  // Logs the name of the file being replaced when the new name parses as a replacement's, so tests
  // need not know the temporary name.
  events.push_back("replace " +
                   (made ? made->fileName : hostFileName(hostPath)));
  // Counts every call, failing ones included. With failPrepareFrom_ at 1, the first file (index 0)
  // is created normally and the second and all later ones fail.
  const int index = prepared_++;
  const bool failing = failPrepareFrom_ && index >= *failPrepareFrom_;
  if (failing && !failAtFlush_) return Outcome::Stop(kWriteFailed, "");
  Outcome outcome = target()->createNewFile(hostPath, like, file);
  // With failAtFlush_ the file is really created and can be written, and the stop 101 comes only
  // from sync(), as when a disk turns out full at the flush.
  if (outcome.ok() && failing) {
    class FlushFails : public HostFileWrapper {
     public:
      using HostFileWrapper::HostFileWrapper;
      Outcome sync() override { return Outcome::Stop(kWriteFailed, ""); }
    };
    *file = std::make_unique<FlushFails>(std::move(*file));
  }
  return outcome;
}

Outcome FakeEnv::renameFile(const std::string& from, const std::string& to,
                            bool replaceExisting, bool* refused) {
  events.push_back("put in place " + hostFileName(to));
  return target()->renameFile(from, to, replaceExisting, refused);
}

// Looks only in the test's own map, so variables of the real process do not leak in.
std::optional<std::string> FakeEnv::environmentVariable(
    const std::string& name) {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

std::optional<DriveSpace> FakeEnv::driveSpace(int driveNumber) {
  // Drive number 3 is drives[0] and 4 is drives[1]; numbers below 3 or past the list have no space
  // to report.
  const int index = driveNumber - 3;
  if (index < 0 || index >= static_cast<int>(drives.size())) {
    return std::nullopt;
  }
  return drives[static_cast<size_t>(index)];
}

Outcome writeStatus(Env& env, const std::string& path,
                    const StatusRecord& record) {
  std::string hostPath;
  if (Outcome outcome =
          resolveDosPath(env, DriveRoot{}, path, PathUse::kCreate, &hostPath);
      !outcome.ok()) {
    return outcome.at("create " + fileNameOf(path));
  }
  Replacement replacement(env);
  replacement.add(hostPath, fileNameOf(path),
                  std::string(record.bytes.begin(), record.bytes.end()));
  // Each step runs only if the one before succeeded, so nothing is put in place unless the check
  // and the writing out both passed.
  Outcome outcome = replacement.check();
  if (outcome.ok()) outcome = replacement.prepare();
  if (outcome.ok()) outcome = replacement.commit();
  return outcome;
}

Outcome replaceFile(const std::string& path, const std::string& contents) {
  std::unique_ptr<PendingReplacement> pending;
  Outcome outcome =
      prepareFileReplacement(*Env::Default(), path, contents, &pending);
  // pending is used only after a successful preparation.
  if (outcome.ok()) outcome = pending->commit();
  return outcome;
}

// A line feed ends a line, so "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a". Carriage
// returns stay in the lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      result.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) result.push_back(line);
  return result;
}

// The old value is looked up through name_, since name has been moved from by then, and before the
// new value replaces it. An empty value removes the variable.
ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)), old_(Env::Default()->environmentVariable(name_)) {
  setVariable(name_,
              value.empty() ? std::nullopt : std::optional<std::string>(value));
}

// A variable that was not set before is removed again. Nested scopes for one name must end in
// reverse order to get the first value back.
ScopedVariable::~ScopedVariable() { setVariable(name_, old_); }

}  // namespace bbs::testing
