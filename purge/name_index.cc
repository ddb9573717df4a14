#include "purge/name_index.h"

#include <algorithm>
#include <array>

#include "common/coding.h"
#include "common/new_record_file.h"
#include "common/record_file.h"
#include "common/status_record.h"
#include "common/text_field.h"
#include "purge/user_record.h"

namespace purge {

NameEntry decodeNameEntry(const uint8_t* bytes) {
  return NameEntry{bbs::decodeTextField(bytes, NameEntry::kNameCapacity).text(),
                   bbs::decodeInt16(bytes + NameEntry::kUserNumberOffset)};
}

void encodeNameEntry(const NameEntry& entry, uint8_t* bytes) {
  std::fill_n(bytes, kNameEntrySize, 0);
  bbs::encodeTextField(bytes, NameEntry::kNameCapacity, entry.name);
  bbs::encodeInt16(bytes + NameEntry::kUserNumberOffset, entry.userNumber);
}

void sortIntoIndexOrder(std::vector<NameEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameEntry& a, const NameEntry& b) {
                     return bbs::compareText(a.name, b.name) < 0;
                   });
}

namespace {

bbs::Outcome appendEntry(bbs::NewRecordFile& index, const NameEntry& entry) {
  std::array<uint8_t, kNameEntrySize> bytes;
  encodeNameEntry(entry, bytes.data());
  return index.append(bytes);
}

}  // namespace

IndexState checkNameIndex(bbs::Env& env, const bbs::DriveRoot& root,
                          const std::string& dataDirectory,
                          const std::vector<NameEntry>& active,
                          int16_t activeCount) {
  std::unique_ptr<bbs::RecordFile> index;
  if (const bbs::Outcome outcome = bbs::RecordFile::open(
          env, dataDirectory + kNameIndexFileName, root, kNameEntrySize, &index,
          bbs::RecordFile::Access::kRead);
      !outcome.ok()) {
    const int error = outcome.errorNumber();
    return error == bbs::kFileNotFound || error == bbs::kPathNotFound
               ? IndexState::kIndexStale
               : IndexState::kMatches;
  }
  // Record number to position in `active`, for the active users only.
  std::vector<int32_t> positionOf;
  for (size_t i = 0; i < active.size(); ++i) {
    const size_t number = static_cast<size_t>(active[i].userNumber);
    if (positionOf.size() <= number) positionOf.resize(number + 1, -1);
    positionOf[number] = static_cast<int32_t>(i);
  }
  std::vector<bool> listed(active.size(), false);
  bool matches = index->recordCount() == active.size() + 1;
  std::array<uint8_t, kNameEntrySize> bytes;
  for (uint64_t k = 0; matches && k < index->recordCount(); ++k) {
    if (!index->read(bytes).ok()) {
      matches = false;
      break;
    }
    const NameEntry entry = decodeNameEntry(bytes.data());
    if (k == 0) {
      matches = entry == NameEntry{"SysOp", 0};
      continue;
    }
    const size_t number = static_cast<size_t>(entry.userNumber);
    const int32_t position = entry.userNumber > 0 && number < positionOf.size()
                                 ? positionOf[number]
                                 : -1;
    if (position < 0 || listed[static_cast<size_t>(position)] ||
        active[static_cast<size_t>(position)].name.substr(
            0, NameEntry::kNameCapacity) != entry.name) {
      matches = false;
      break;
    }
    listed[static_cast<size_t>(position)] = true;
  }
  if (!matches) return IndexState::kIndexStale;
  return activeCount == static_cast<int64_t>(active.size())
             ? IndexState::kMatches
             : IndexState::kCountWrong;
}

bbs::Outcome rebuildNameIndex(
    bbs::Env& env, const bbs::DriveRoot& root,
    const std::function<void(RebuildStep)>& progress) {
  bbs::StatusRecord status;
  if (bbs::Outcome outcome =
          bbs::readStatus(env, bbs::kStatusFileName, &status);
      !outcome.ok()) {
    return outcome;
  }
  std::unique_ptr<bbs::RecordFile> users;
  if (bbs::Outcome outcome =
          bbs::RecordFile::open(env, status.dataDirectory() + kUserFileName,
                                root, kUserRecordSize, &users);
      !outcome.ok()) {
    return outcome;
  }
  std::unique_ptr<bbs::NewRecordFile> index, statusFile;
  if (bbs::Outcome outcome = bbs::NewRecordFile::create(
          env, status.dataDirectory() + kNameIndexFileName, root,
          kNameEntrySize, &index);
      !outcome.ok()) {
    return outcome;
  }

  users->seek(1);
  progress(RebuildStep::kReading);
  const uint64_t count = users->recordCount();
  const uint64_t userCount =
      std::min<uint64_t>(count > 0 ? count - 1 : 0, kMostUsers);
  std::vector<NameEntry> active;
  active.reserve(static_cast<size_t>(userCount));  // at most kMostUsers
  UserRecord user;
  for (uint64_t i = 1; i <= userCount; ++i) {
    if (bbs::Outcome outcome = users->read(user.bytes); !outcome.ok()) {
      return outcome;
    }
    if (user.deletedFlag() == 0) {
      active.push_back(NameEntry{user.name(), static_cast<int16_t>(i)});
    }
  }
  if (bbs::Outcome outcome = users->close(); !outcome.ok()) return outcome;

  status.setActiveUserCount(static_cast<int16_t>(active.size()));
  if (bbs::Outcome outcome = bbs::NewRecordFile::create(
          env, bbs::kStatusFileName, bbs::DriveRoot{}, bbs::kStatusRecordSize,
          &statusFile);
      !outcome.ok()) {
    return outcome;
  }
  if (bbs::Outcome outcome = statusFile->append(status.bytes); !outcome.ok()) {
    return outcome;
  }

  progress(RebuildStep::kSorting);
  sortIntoIndexOrder(active);
  if (bbs::Outcome outcome = appendEntry(*index, NameEntry{"SysOp", 0});
      !outcome.ok()) {
    return outcome;
  }
  for (const NameEntry& entry : active) {
    if (bbs::Outcome outcome = appendEntry(*index, entry); !outcome.ok()) {
      return outcome;
    }
  }
  if (bbs::Outcome outcome =
          bbs::NewRecordFile::putInPlace(env, {statusFile.get(), index.get()});
      !outcome.ok()) {
    return outcome;
  }
  progress(RebuildStep::kCompiled);
  return bbs::Outcome();
}

}  // namespace purge
