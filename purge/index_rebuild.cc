#include "purge/index_rebuild.h"

#include <array>
#include <span>
#include <string_view>

#include "common/board/coding.h"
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

// `text` begun with a capital letter, as a line of its own.
std::string asSentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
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

bbs::Outcome writeActiveUserCount(bbs::RecordFile& statusFile, int16_t count) {
  constexpr size_t kOffset = bbs::StatusRecord::kActiveUserCountOffset;
  constexpr bbs::ByteRange kCount{kOffset, kOffset + 2};
  constexpr uint32_t kRecord = 0;
  bool changed = false;
  if (bbs::Outcome outcome = statusFile.update(
          std::span<const uint32_t>(&kRecord, 1),
          [&](uint64_t, std::span<uint8_t> record,
              bbs::RecordFile::Change* change) {
            if (bbs::decodeInt16(record.data() + kOffset) == count) return;
            bbs::encodeInt16(record.data() + kOffset, count);
            change->add(kCount.begin, kCount.end);
            changed = true;
          },
          std::span<const bbs::ByteRange>(&kCount, 1));
      !outcome.ok()) {
    return outcome;
  }
  return changed ? statusFile.sync() : bbs::Outcome();
}

bbs::Outcome IndexReplacement::findFile(bbs::FileReplacement* file) {
  const std::string dosPath = status_.dataDirectory() + kNameIndexFileName;
  const std::string fileName = bbs::fileNameOf(dosPath);
  std::string hostPath;
  if (bbs::Outcome outcome = bbs::resolveDosPath(
          env_, root_, dosPath, bbs::PathUse::kCreate, &hostPath);
      !outcome.ok()) {
    return outcome.at("write " + fileName);
  }
  *file = {hostPath, {}, fileName};
  return bbs::Outcome();
}

bbs::Outcome IndexReplacement::prepare(const std::vector<IndexEntry>& active) {
  pending_.clear();
  count_ = static_cast<int16_t>(active.size());
  names_ = nameIndexContent(active);
  files_.resize(1);
  if (bbs::Outcome outcome = findFile(&files_[0]); !outcome.ok()) {
    return outcome;
  }
  files_[0].contents = names_;
  const bbs::Outcome outcome = bbs::prepareFiles(env_, files_, &pending_);
  if (outcome.ok() || !outcome.explanation().empty()) return outcome;
  // A disk found full only while writing the new content beside.
  return outcome.explained(files_[0].fileName + " could not be written (" +
                           whyNotReplaced(env_, files_[0], outcome) +
                           "); nothing was changed.");
}

bbs::Outcome IndexReplacement::lookReplaceable(bool* unwritable) {
  bbs::FileReplacement file;
  if (bbs::Outcome outcome = findFile(&file); !outcome.ok()) return outcome;
  return bbs::lookReplaceable(env_, file.hostPath, file.fileName, unwritable);
}

bbs::Outcome IndexReplacement::flush() {
  const bbs::Outcome outcome = bbs::flushFiles(files_, pending_);
  if (outcome.ok()) return outcome;
  return outcome.explained(files_[0].fileName + " could not be replaced (" +
                           whyNotReplaced(env_, files_[0], outcome) +
                           "); nothing was changed.");
}

bbs::Outcome IndexReplacement::commit(const std::string& done) {
  const std::string said = done.empty() ? "" : done + "; ";
  const std::string& names = files_[0].fileName;
  // The new index reaches the disk before anything of it is put in place.
  if (bbs::Outcome outcome = bbs::flushFiles(files_, pending_); !outcome.ok()) {
    const std::string why = names + " could not be replaced (" +
                            whyNotReplaced(env_, files_[0], outcome) + "); ";
    return outcome.explained(
        done.empty() ? why + "nothing was changed."
                     : said + why +
                           "the next run rebuilds it and the active user "
                           "count in STATUS.DAT.");
  }
  // A cut or a stop from here on leaves a count or an index that no longer
  // matches USER.LST, which the next run finds and rebuilds.
  if (bbs::Outcome outcome = writeActiveUserCount(statusFile_, count_);
      !outcome.ok()) {
    return outcome.explained(asSentence(
        said + "the active user count in STATUS.DAT could not be written (" +
        (outcome.errorNumber() == bbs::kWriteFailed
             ? std::string("a write failed")
             : "error " + numberToText(outcome.errorNumber())) +
        "); the next run rebuilds it and " + names + "."));
  }
  size_t placed = 0;
  const bbs::Outcome outcome =
      bbs::commitFiles(env_, files_, pending_, &placed);
  if (outcome.ok()) return outcome;
  return outcome.explained(asSentence(
      said + "the active user count in STATUS.DAT has been written; " + names +
      " could not be replaced (" + whyNotReplaced(env_, files_[0], outcome) +
      "); the next run rebuilds it."));
}

}  // namespace purge
