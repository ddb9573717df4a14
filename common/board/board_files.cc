#include "common/board/board_files.h"

#include <cctype>
#include <set>
#include <vector>

#include "common/board/status_record.h"
#include "common/host/file_replacement.h"
#include "common/host/host_path.h"
#include "common/host/replacement_names.h"

namespace bbs {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool isBulletinFile(std::string_view name) {
  constexpr std::string_view kStem = kBulletinStem;
  constexpr size_t kExtension = std::string_view(kAnsiBulletinExtension).size();
  if (name.size() < kStem.size() + 1 + kExtension ||
      name.size() > kStem.size() + 2 + kExtension ||
      !equalsIgnoringCase(name.substr(0, kStem.size()), kStem)) {
    return false;
  }
  const std::string_view number =
      name.substr(kStem.size(), name.size() - kStem.size() - kExtension);
  for (char c : number) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  const std::string_view extension = name.substr(name.size() - kExtension);
  return equalsIgnoringCase(extension, kAnsiBulletinExtension) ||
         equalsIgnoringCase(extension, kPlainBulletinExtension);
}

}  // namespace

std::string bulletinFileName(std::string_view number,
                             std::string_view extension) {
  std::string name = kBulletinStem;
  name += number;
  name += extension;
  return name;
}

bool isReplacedBoardFile(std::string_view fileName) {
  for (std::string_view name :
       {kStatusFileName, kNameIndexFileName, kErasureListFileName}) {
    if (equalsIgnoringCase(fileName, name)) return true;
  }
  return isBulletinFile(fileName);
}

std::optional<uint64_t> replacementWriter(std::string_view entryName) {
  const std::optional<ReplacementName> parsed = parseReplacementName(entryName);
  if (!parsed || !isReplacedBoardFile(parsed->fileName)) return std::nullopt;
  return parsed->processId;
}

void removeBoardLeftovers(Env& env, const DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::string& bulletinDirectory) {
  // New content for a file lies beside the file its links finally name, so
  // each file's own path leads to a folder; each folder is gone through
  // once.
  std::vector<std::string> hostPaths;
  std::string hostPath;
  for (const std::string& dosPath :
       {std::string(kStatusFileName), dataDirectory + kNameIndexFileName,
        dataDirectory + kErasureListFileName}) {
    if (resolveDosPath(env, root, dosPath, PathUse::kCreate, &hostPath).ok()) {
      hostPaths.push_back(hostPath);
    }
  }
  // Every bulletin there may be linked elsewhere.
  if (resolveDosPath(
          env, root,
          bulletinDirectory + bulletinFileName("1", kAnsiBulletinExtension),
          PathUse::kCreate, &hostPath)
          .ok()) {
    hostPaths.push_back(hostPath);
    const std::string bulletins = hostParentDirectory(hostPath);
    for (const std::string& name : env.listDirectory(bulletins)) {
      if (isBulletinFile(name)) {
        hostPaths.push_back(joinHostPath(bulletins, name));
      }
    }
  }
  std::set<std::string> folders;
  for (const std::string& path : hostPaths) {
    const std::string target = env.finalTarget(path);
    if (target.empty() || !folders.insert(hostParentDirectory(target)).second) {
      continue;
    }
    removeLeftoverReplacements(env, path, isReplacedBoardFile);
  }
}

}  // namespace bbs
