/*
 * Builds the new name index and brings it and the active user count into place in an order that a
 * cut at any point leaves repairable. prepare() turns the active users into file content and hands
 * it to a bbs::Replacement, which flush() puts on the disk and commit() puts in place after the
 * count. All three share `replacement_`, `count_` and `fileName_`, which prepare() sets, so it
 * must come first. lookReplaceable() needs none of them. Failures are turned into words for the
 * sysop on the way out.
 */
#include "purge/index_rebuild.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "common/board/coding.h"
#include "common/board/text_field.h"
#include "common/host/file_replacement.h"

namespace purge {

namespace {

using bbs::numberToText;

// Why a file could not be put in place, in a few words.
std::string whyNotReplaced(bbs::Env& env, const std::string& hostPath,
                           const bbs::Outcome& outcome) {
  // The file is looked at again after the failure, since a reason found there says more than the
  // error number, which is used only when this check passes.
  std::string reason;
  if (!bbs::checkFileReplaceable(env, hostPath, &reason).ok()) {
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
  // Only a to z are changed; an empty text, or one that begins with a capital such as "USER.LST
  // has been purged", comes back as it was.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string nameIndexContent(const std::vector<IndexEntry>& entries) {
  std::string content;
  // One entry more than the users, for the SysOp entry put first: 2 users take 3 entries of 39
  // bytes, 117 in all.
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
            // Returning before change->add() reports no changed bytes and leaves `changed` false,
            // so an equal count costs neither a write nor a sync.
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

bbs::Outcome IndexReplacement::findFile(std::string* hostPath,
                                        std::string* fileName) {
  // The name is set before the path is resolved, because a failure to resolve it is reported under
  // that name.
  const std::string& dosPath = dosPath_;
  *fileName = bbs::fileNameOf(dosPath);
  if (bbs::Outcome outcome = bbs::resolveDosPath(
          env_, root_, dosPath, bbs::PathUse::kCreate, hostPath);
      !outcome.ok()) {
    return outcome.at("write " + *fileName);
  }
  return bbs::Outcome();
}

bbs::Outcome IndexReplacement::prepare(const std::vector<IndexEntry>& active) {
  // A fresh replacement each time, so that a second call does not add NAMES.LST to the list of the
  // first.
  replacement_ = std::make_unique<bbs::Replacement>(env_);
  // The users alone are counted: the SysOp entry that nameIndexContent() adds is in the index but
  // not in this number.
  count_ = static_cast<int16_t>(active.size());
  std::string hostPath;
  if (bbs::Outcome outcome = findFile(&hostPath, &fileName_); !outcome.ok()) {
    return outcome;
  }
  replacement_->add(hostPath, fileName_, nameIndexContent(active));
  bbs::Outcome outcome = replacement_->check();
  if (outcome.ok()) outcome = replacement_->prepare();
  // An outcome that already carries an explanation is passed on untouched.
  if (outcome.ok() || !outcome.explanation().empty()) return outcome;
  // A disk found full only while writing the new content beside.
  return outcome.withReason(fileName_ + " could not be written (" +
                            whyNotReplaced(env_, hostPath, outcome) + ")");
}

bbs::Outcome IndexReplacement::lookReplaceable(bool* unwritable) {
  // Locals rather than `fileName_`, so that a look leaves fileName() as prepare() set it, or
  // empty.
  std::string hostPath;
  std::string fileName;
  if (bbs::Outcome outcome = findFile(&hostPath, &fileName); !outcome.ok()) {
    return outcome;
  }
  return bbs::lookReplaceable(env_, hostPath, fileName, unwritable);
}

bbs::Outcome IndexReplacement::flush() {
  const bbs::Outcome outcome = replacement_->flush();
  if (outcome.ok()) return outcome;
  return outcome.withReason(fileName_ + " could not be replaced (" +
                            whyNotReplacedNow(outcome) + ")");
}

std::string IndexReplacement::whyNotReplacedNow(const bbs::Outcome& outcome) {
  // Valid only after a step of `replacement_` has failed, since failedFile() is dereferenced
  // unchecked.
  return whyNotReplaced(env_, replacement_->failedFile()->hostPath, outcome);
}

bbs::Outcome IndexReplacement::commit(const std::string& done) {
  const std::string said = done.empty() ? "" : done + "; ";
  const std::string& names = fileName_;
  // The new index reaches the disk before anything of it is put in place.
  if (bbs::Outcome outcome = replacement_->flush(); !outcome.ok()) {
    const std::string why =
        names + " could not be replaced (" + whyNotReplacedNow(outcome) + ")";
    // With nothing done before, only the reason is given; otherwise USER.LST, say, has already
    // changed, so the text must also tell what the next run repairs.
    return done.empty() ? outcome.withReason(why)
                        : outcome.explained(said + why +
                                            "; the next run rebuilds it and "
                                            "the active user count in "
                                            "STATUS.DAT.");
  }
  // A cut or a stop from here on leaves a count or an index that no longer
  // matches USER.LST, which the next run finds and rebuilds.
  if (bbs::Outcome outcome = writeActiveUserCount(statusFile_, count_);
      !outcome.ok()) {
    // With `done` empty the text would begin with "the active", hence asSentence().
    return outcome.explained(asSentence(
        said + "the active user count in STATUS.DAT could not be written (" +
        (outcome.errorNumber() == bbs::kWriteFailed
             ? std::string("a write failed")
             : "error " + numberToText(outcome.errorNumber())) +
        "); the next run rebuilds it and " + names + "."));
  }
  // The count is on the disk by now, so a failure here leaves only the index for the next run to
  // rebuild.
  const bbs::Outcome outcome = replacement_->commit();
  if (outcome.ok()) return outcome;
  return outcome.explained(asSentence(
      said + "the active user count in STATUS.DAT has been written; " + names +
      " could not be replaced (" + whyNotReplacedNow(outcome) +
      "); the next run rebuilds it."));
}

}  // namespace purge
