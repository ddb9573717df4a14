// The DOS names DOSBox gives the entries of a host folder. DOSBox reads the
// folder in the host's listing order and gives each name that does not fit
// DOS an alias such as MARKET~1, numbering the aliases that share their
// first letters in the order the names come; a name that fits keeps its
// upper-case self, unless an earlier entry already took that name, when it
// gets an alias as well. DOSBox finds a name by halves in its list of the
// folder's entries sorted by DOS name, "." and ".." among them, so that of
// two entries bearing one name (a long name's alias beside a real
// TELEGA~1) the one it meets first is the one opened. The programs make
// the same names and find them the same way, so that a stored path reaches
// the folder the board itself opened.
#ifndef COMMON_DRIVES_DOSBOX_NAMES_H_
#define COMMON_DRIVES_DOSBOX_NAMES_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/drives/entry_sequence.h"

namespace bbs {

// How the emulator reads the bytes of a host name.
enum class HostNameLetters {
  // As code page 437 letters: UTF-8 host names are converted first, so
  // "Dätenbänk" has 9 letters (DOSBox Staging, DOSBox-X).
  kCodePage437,
  // As they are, byte by byte: "Dätenbänk" has 11 (DOSBox 0.74).
  kHostBytes,
};

class DosboxFolderNames {
 public:
  // The names of one folder, `listed` in the host's listing order.
  DosboxFolderNames(const std::vector<std::string>& listed,
                    HostNameLetters letters);
  // The names of one folder, to be added one by one in the host's listing
  // order, keeping only the host names that DOS name `wanted` may name: a
  // folder of a million long names costs its DOS names, not its host names.
  // Only hostNameOf(wanted) then finds a name.
  DosboxFolderNames(HostNameLetters letters, std::string_view wanted);

  // Adds the folder's next entry, `hostName`.
  void add(std::string_view hostName);

  // The host name of the entry that DOS name `dosName` (upper case, as DOS
  // passes it) names, found as DOSBox finds it; empty when none.
  std::string hostNameOf(std::string_view dosName) const;

  // The DOS name DOSBox shows for each entry, in listing order ("." and
  // ".." left out).
  std::vector<std::string> dosNames() const;

  // Whether `dosName` is of capitals and digits alone, at most 8, with or
  // without a dot and at most 3 more, as the board's files (USER.LST,
  // BULLET5.ANS) and most boards' folders are named: such a name is never
  // an alias.
  static bool isPlain(std::string_view dosName);
  // Whether the entry `hostName` bears plain DOS name `dosName`, either way
  // the host's letters are read, unless an entry listed before it bears it
  // already: its name is `dosName` in any case, or, for a name without an
  // extension, that and a dot. No other entry can bear it, since a letter
  // DOS lacks becomes "_" and an alias has a "~". So the first entry in
  // listing order that does is the one, found without naming every entry.
  static bool bearsPlainName(std::string_view hostName,
                             std::string_view dosName);

 private:
  struct Entry {
    std::string dosName;
    int aliasNumber = 0;  // N of BASE~N; 0 for a name that needs none
  };

  // Puts "." and "..", which every folder DOSBox reads holds, into the
  // list searched by DOS name.
  void addDots();
  int nextAliasNumber(const std::string& name) const;
  // Index into entries_ of the entry named `dosName`, or -1.
  long long findByDosName(const std::string& dosName) const;
  // Puts entry `index` into `sorted` after every entry whose DOS name does
  // not sort after its own.
  void insertSorted(EntrySequence& sorted, size_t index);
  const std::string& dosNameAt(const EntrySequence& sorted,
                               size_t place) const {
    return entries_[sorted.at(place)].dosName;
  }

  HostNameLetters letters_;
  bool keepsEveryHostName_ = true;
  std::string wanted_;          // without keepsEveryHostName_
  std::vector<Entry> entries_;  // "." and "..", then in listing order
  std::map<size_t, std::string> hostNames_;  // by entry, those kept
  EntrySequence byDosName_;                  // entries_, in DOS name order
  EntrySequence aliasesByDosName_;           // entries with an alias, likewise
};

}  // namespace bbs

#endif  // COMMON_DRIVES_DOSBOX_NAMES_H_
