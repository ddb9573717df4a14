#include "purge/index_rebuild.h"

#include <array>
#include <string_view>
#include <utility>

#include "common/board/text_field.h"
#include "common/host/file_replacement.h"

namespace purge {

namespace {

using bbs::numberToText;

// Why a file could not be put in place, in a few words.
std::string whyNotReplaced(bbs::Env& env, const bbs::FileReplacement& file,
                           const bbs::Outcome& outcome) {
  std::string reason;
  if (!bbs::checkFileReplaceable(env, file.hostPath, &reason).ok()) {
    return reason;
  }
  switch (outcome.errorNumber()) {
    case bbs::kWriteFailed:
      return "the disk is full";
    case bbs::kAccessDenied:
      return "access denied";
    default:
      return "error " + numberToText(outcome.errorNumber());
  }
}

}  // namespace

std::string nameIndexContent(const std::vector<IndexEntry>& entries) {
  std::string content;
  content.reserve((entries.size() + 1) * kNameEntrySize);
  std::array<uint8_t, kNameEntrySize> sysop;
  encodeNameEntry(NameEntry{"SysOp", 0}, sysop.data());
  content.append(reinterpret_cast<const char*>(sysop.data()), sysop.size());
  for (const IndexEntry& entry : entries) {
    content.append(reinterpret_cast<const char*>(entry.bytes.data()),
                   entry.bytes.size());
  }
  return content;
}

bbs::Outcome IndexReplacement::findFiles(
    std::vector<bbs::FileReplacement>* files) {
  files->clear();
  for (const auto& [dosPath, root] :
       {std::pair<std::string, bbs::DriveRoot>{bbs::kStatusFileName,
                                               bbs::DriveRoot{}},
        {status_.dataDirectory() + kNameIndexFileName, root_}}) {
    const std::string fileName = bbs::fileNameOf(dosPath);
    std::string hostPath;
    if (bbs::Outcome outcome = bbs::resolveDosPath(
            env_, root, dosPath, bbs::PathUse::kCreate, &hostPath);
        !outcome.ok()) {
      return outcome.at("write " + fileName);
    }
    files->push_back({hostPath, {}, fileName});
  }
  return bbs::Outcome();
}

bbs::Outcome IndexReplacement::prepare(const std::vector<IndexEntry>& active) {
  pending_.clear();
  status_.setActiveUserCount(static_cast<int16_t>(active.size()));
  names_ = nameIndexContent(active);
  if (bbs::Outcome outcome = findFiles(&files_); !outcome.ok()) return outcome;
  files_[0].contents =
      std::string_view(reinterpret_cast<const char*>(status_.bytes.data()),
                       status_.bytes.size());
  files_[1].contents = names_;
  const bbs::Outcome outcome = bbs::prepareFiles(env_, files_, &pending_);
  if (outcome.ok() || !outcome.explanation().empty()) return outcome;
  // A disk found full only while writing the new content beside.
  const bbs::FileReplacement& failed = failedFile(outcome);
  return outcome.explained(failed.fileName + " could not be written (" +
                           whyNotReplaced(env_, failed, outcome) +
                           "); nothing was changed.");
}

bbs::Outcome IndexReplacement::lookReplaceable(bool* unwritable) {
  std::vector<bbs::FileReplacement> files;
  if (bbs::Outcome outcome = findFiles(&files); !outcome.ok()) return outcome;
  for (const bbs::FileReplacement& file : files) {
    if (bbs::Outcome outcome = bbs::lookReplaceable(env_, file.hostPath,
                                                    file.fileName, unwritable);
        !outcome.ok()) {
      return outcome;
    }
  }
  return bbs::Outcome();
}

const bbs::FileReplacement& IndexReplacement::failedFile(
    const bbs::Outcome& outcome) const {
  // Every stop of flushFiles() and commitFiles() is at "write " + the name.
  for (const bbs::FileReplacement& file : files_) {
    if (outcome.location() == "write " + file.fileName) return file;
  }
  return files_.front();
}

bbs::Outcome IndexReplacement::flush() {
  const bbs::Outcome outcome = bbs::flushFiles(files_, pending_);
  if (outcome.ok()) return outcome;
  const bbs::FileReplacement& failed = failedFile(outcome);
  return outcome.explained(failed.fileName + " could not be replaced (" +
                           whyNotReplaced(env_, failed, outcome) +
                           "); nothing was changed.");
}

bbs::Outcome IndexReplacement::commit(const std::string& done) {
  size_t placed = 0;
  const bbs::Outcome outcome =
      bbs::commitFiles(env_, files_, pending_, &placed);
  if (outcome.ok()) return outcome;
  // A file not flushed stops the commit before any is put in place.
  const bbs::FileReplacement& failed = failedFile(outcome);
  std::string said = done.empty() ? "" : done + "; ";
  if (placed > 0) said += "STATUS.DAT has been rewritten; ";
  // With none put in place, both are as they were and both are rebuilt.
  const std::string& other =
      (&failed == &files_.front() ? files_.back() : files_.front()).fileName;
  said += failed.fileName + " could not be replaced (" +
          whyNotReplaced(env_, failed, outcome) + "); the next run rebuilds " +
          (placed == 0 ? "it and " + other + "." : "it.");
  if (done.empty() && placed == 0) {
    said = failed.fileName + " could not be replaced (" +
           whyNotReplaced(env_, failed, outcome) + "); nothing was changed.";
  }
  return outcome.explained(said);
}

}  // namespace purge
