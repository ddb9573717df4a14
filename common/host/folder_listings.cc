/*
 * Answers folder readings from memory after the first successful one, which hands names to the
 * visitor while copying them into listings_ under the path as given. Creating, renaming and
 * removing go to the target first, and only a success is carried into the listing of the parent
 * folder, so the copy follows what the host did. Where no listing is kept there is nothing to
 * change, and the next reading asks the host.
 */
#include "common/host/folder_listings.h"

#include <algorithm>

#include "common/host/host_path.h"

namespace bbs {

bool FolderListings::forEachEntry(
    const std::string& hostPath,
    const std::function<void(std::string_view name)>& visit) {
  if (const auto found = listings_.find(hostPath); found != listings_.end()) {
    // The entry of a folder too large to keep stays in the map as a mark, so that later readings
    // go straight to the host without another hold or another try at copying.
    if (!found->second.kept) return target()->forEachEntry(hostPath, visit);
    // A copy, as a visit may make or remove entries of this very folder.
    const std::vector<std::string> names = found->second.names;
    for (const std::string& name : names) visit(name);
    return true;
  }
  if (std::unique_ptr<FolderHold> hold = target()->holdFolder(hostPath)) {
    holds_.push_back(std::move(hold));
  }
  Listing listing;
  listing.kept = true;
  size_t bytes = 0;
  const bool listed =
      target()->forEachEntry(hostPath, [&](std::string_view name) {
        // The visitor gets the name before the size is looked at, so it sees the whole folder even
        // after the copy has been given up.
        visit(name);
        if (!listing.kept) return;
        bytes += name.size() + 32;
        // Names of 250 bytes count 282 each, so 14873 of them fit in the 4194304 allowed and the
        // next one ends the copy.
        if (bytes > kMostKeptBytes) {
          listing.kept = false;
          listing.names = {};
          return;
        }
        listing.names.emplace_back(name);
      });
  // A folder that cannot be read now is asked again next time.
  if (listed) listings_[hostPath] = std::move(listing);
  return listed;
}

FolderListings::Listing* FolderListings::keptListingOf(
    const std::string& hostPath) {
  // The key must be spelled as hostParentDirectory() spells it: a listing made under a path with a
  // trailing separator is not found here.
  const auto found = listings_.find(hostParentDirectory(hostPath));
  return found != listings_.end() && found->second.kept ? &found->second
                                                        : nullptr;
}

void FolderListings::enter(Listing* listing, const std::string& name) {
  if (listing == nullptr) return;
  // A rename over an existing file brings a name that is already listed; it keeps its place and is
  // not listed twice.
  if (std::find(listing->names.begin(), listing->names.end(), name) ==
      listing->names.end()) {
    listing->names.push_back(name);
  }
}

void FolderListings::drop(Listing* listing, const std::string& name) {
  if (listing != nullptr) std::erase(listing->names, name);
}

Outcome FolderListings::createNewFile(const std::string& hostPath,
                                      const std::string* like,
                                      std::unique_ptr<HostFile>* file) {
  const Outcome outcome = target()->createNewFile(hostPath, like, file);
  if (outcome.ok()) enter(keptListingOf(hostPath), hostFileName(hostPath));
  return outcome;
}

Outcome FolderListings::renameFile(const std::string& from,
                                   const std::string& to, bool replaceExisting,
                                   bool* refused) {
  const Outcome outcome =
      target()->renameFile(from, to, replaceExisting, refused);
  if (outcome.ok()) {
    // Dropping comes before entering so that a file renamed to its own name stays listed; the
    // other way round it would vanish from the copy.
    drop(keptListingOf(from), hostFileName(from));
    enter(keptListingOf(to), hostFileName(to));
  }
  return outcome;
}

Outcome FolderListings::removeFile(const std::string& hostPath) {
  const Outcome outcome = target()->removeFile(hostPath);
  if (outcome.ok()) drop(keptListingOf(hostPath), hostFileName(hostPath));
  return outcome;
}

}  // namespace bbs
