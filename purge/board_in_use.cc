/*
 * Finds out whether another process holds one of the board's files open and words the refusal.
 * checkBeforeChanges opens the files and keeps each handle and its name at the same position in
 * two lists. look hands the handles to the host, whose answer refers to files by that position,
 * and turns a holder into a kBoardBusy stop. checkBeforeReplacing looks again through the same
 * handles, so it must come after checkBeforeChanges, and a clean second look closes them.
 */
#include "purge/board_in_use.h"

#include <algorithm>
#include <utility>

#include "common/board/board_files.h"
#include "common/board/text_field.h"
#include "purge/user_record.h"

namespace purge {

namespace {

// The bytes are compared as unsigned because char may be signed: a UTF-8 byte such as 0xC3 would
// then be negative and be replaced as if it were below 0x20.
std::string shown(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return name.empty() ? "a process" : name;
}

// "USER.LST", "USER.LST and NAMES.LST", "USER.LST, NAMES.LST and
// STATUS.DAT", with `last` ("and", "or") before the last.
std::string listed(const std::vector<std::string>& names,
                   const std::string& last) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " " + last + " " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string boardInUseLine(const std::vector<std::string>& fileNames,
                           const std::vector<bbs::FileHolder>& holders,
                           const std::string& what) {
  // look() returns before this call when there are no holders; front() of an empty vector is
  // undefined.
  const bbs::FileHolder& first = holders.front();
  std::vector<std::string> held;
  std::vector<uint64_t> others;
  for (const bbs::FileHolder& holder : holders) {
    if (holder.processId == first.processId) {
      held.push_back(fileNames[holder.file]);
    } else if (std::find(others.begin(), others.end(), holder.processId) ==
               others.end()) {
      // A process appears once for each file it holds, so its id is kept once: ids 9, 10, 11, 10
      // give a first holder and two others.
      others.push_back(holder.processId);
    }
  }
  std::string line = "The board is in use: " + shown(first.processName) +
                     " (process " +
                     bbs::numberToText(static_cast<int64_t>(first.processId)) +
                     ") holds " + listed(held, "and");
  if (!others.empty()) {
    const char* const holding =
        others.size() == 1 ? " other process holds" : " other processes hold";
    line += ", and " + bbs::numberToText(static_cast<int64_t>(others.size())) +
            holding + " its files";
  }
  return what.empty() ? bbs::nothingChanged(line) : line + "; " + what;
}

std::string accountsNotLookedAtNote(const std::vector<std::string>& fileNames,
                                    const bbs::FileHolders& found) {
  if (found.accountsNotLookedAt == 0) return "";
  std::vector<std::string> writable;
  // Both lengths bound the loop, so neither list is read past its end if the host gives fewer or
  // more flags than there are names.
  for (size_t i = 0;
       i < found.writableByAccountsNotLookedAt.size() && i < fileNames.size();
       ++i) {
    if (found.writableByAccountsNotLookedAt[i])
      writable.push_back(fileNames[i]);
  }
  const std::string accounts =
      found.accountsNotLookedAt == 1
          ? "1 other account"
          : bbs::numberToText(static_cast<int64_t>(found.accountsNotLookedAt)) +
                " other accounts";
  return "Processes of " + accounts + " that may write " +
         listed(writable, "or") + " could not be looked at.";
}

bbs::Outcome BoardInUse::checkBeforeChanges(const bbs::StatusRecord& status,
                                            const bbs::DriveRoot& driveRoot) {
  const bbs::DriveRoot boardDirectory;
  const std::pair<std::string, const bbs::DriveRoot*> files[] = {
      {status.dataDirectory() + kUserFileName, &driveRoot},
      {status.dataDirectory() + bbs::kNameIndexFileName, &driveRoot},
      {bbs::kStatusFileName, &boardDirectory},
  };
  for (const auto& [dosPath, root] : files) {
    std::string hostPath;
    std::unique_ptr<bbs::HostFile> file;
    // A file that is not there, or cannot be read, is held by nobody the
    // run could change it under; the run reports it where it uses it.
    if (!bbs::resolveDosPath(env_, *root, dosPath, bbs::PathUse::kOpen,
                             &hostPath)
             .ok() ||
        !env_.openForReading(hostPath, &file).ok()) {
      continue;
    }
    // Name and handle are added together, so a skipped file leaves no gap: without NAMES.LST,
    // STATUS.DAT has index 1 in both lists.
    names_.push_back(bbs::fileNameOf(dosPath));
    files_.push_back(std::move(file));
  }
  // Only this look prints the note on unseen accounts; the second passes false, so a run says it
  // once.
  return look("", true);
}

bbs::Outcome BoardInUse::checkBeforeReplacing(const std::string& done) {
  const bbs::Outcome outcome =
      look(done.empty() ? ""
                        : done +
                              ", but NAMES.LST and the count in STATUS.DAT "
                              "were left as they were: the next run "
                              "rebuilds them.",
           false);
  // Let go, so that no open file of the run's stands in the way of the new
  // ones taking the old ones' places.
  if (outcome.ok()) files_.clear();
  return outcome;
}

bbs::Outcome BoardInUse::look(const std::string& what, bool noteUnseen) {
  std::vector<const bbs::HostFile*> files;
  for (const auto& file : files_) files.push_back(file.get());
  bbs::FileHolders found;
  env_.findFileHolders(files, &found);
  if (noteUnseen) {
    // The note comes before the holders are judged, so it is shown even when the run then stops.
    if (const std::string note = accountsNotLookedAtNote(names_, found);
        !note.empty()) {
      console_.writeFailureLine(note);
    }
  }
  if (found.holders.empty()) return bbs::Outcome();
  return bbs::Outcome::Stop(bbs::kBoardBusy, "look for the board's users")
      .explained(boardInUseLine(names_, found.holders, what));
}

}  // namespace purge
