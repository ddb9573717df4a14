// FolderListings: the host's services for one run, each folder read from the
// host once. A run looks names up in the same folders again and again (the
// board directory for STATUS.DAT and for the way to DATA, DATA for each of
// its files, the bulletin folder for both copies and for what killed runs
// left); the first listing of a folder is kept and every later one is
// answered from it, as the emulator itself keeps what it read of a folder.
// What the run itself makes, renames and removes there is entered in what
// was kept; what another program changes meanwhile is not seen, as the
// emulator does not see it either.
//
// Where the host can (Windows), each folder read is also held for the run,
// so that no program can rename or remove it meanwhile.
//
// Memory stays bounded by what is kept: a folder whose names take more than
// kMostKeptBytes is not kept, and is read from the host each time, one name
// at a time.
#ifndef COMMON_HOST_FOLDER_LISTINGS_H_
#define COMMON_HOST_FOLDER_LISTINGS_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/env_wrapper.h"

namespace bbs {

class FolderListings : public EnvWrapper {
 public:
  // The most a kept folder's names may take, counted as their bytes and 32
  // more for each.
  static constexpr size_t kMostKeptBytes = 4 << 20;

  // Every call goes to `target`, which must outlive this; listings are
  // kept as above.
  explicit FolderListings(Env* target) : EnvWrapper(target) {}

  bool forEachEntry(
      const std::string& hostPath,
      const std::function<void(std::string_view name)>& visit) override;
  Outcome createNewFile(const std::string& hostPath, const std::string* like,
                        std::unique_ptr<HostFile>* file) override;
  Outcome renameFile(const std::string& from, const std::string& to,
                     bool replaceExisting, bool* refused) override;
  Outcome removeFile(const std::string& hostPath) override;

 private:
  struct Listing {
    bool kept = false;  // false: too large, read from the host each time
    std::vector<std::string> names;  // in the host's listing order
  };

  // The kept listing of the folder that holds `hostPath`, or null.
  Listing* keptListingOf(const std::string& hostPath);
  static void enter(Listing* listing, const std::string& name);
  static void drop(Listing* listing, const std::string& name);

  std::map<std::string, Listing> listings_;  // by folder
  // Each folder read, held for the run where the host can hold it, so that
  // the names found in it keep naming what they named.
  std::vector<std::unique_ptr<FolderHold>> holds_;
};

}  // namespace bbs

#endif  // COMMON_HOST_FOLDER_LISTINGS_H_
