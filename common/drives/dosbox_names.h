// The DOS names DOSBox gives the entries of a host folder. DOSBox reads the
// folder in the host's listing order and gives each name that does not fit
// DOS an alias such as MARKET~1, numbering the aliases that share their
// first letters in the order the names come; a name that fits keeps its
// upper-case self, unless an earlier entry already took that name, when it
// gets an alias as well. The programs make the same names the same way, so
// that a stored path reaches the folder the board itself opened.
#ifndef BBSDATA_DOSBOX_NAMES_H_
#define BBSDATA_DOSBOX_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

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

  // The host name of the entry that DOS name `dosName` (upper case, as DOS
  // passes it) names, found as DOSBox finds it; empty when none.
  std::string hostNameOf(std::string_view dosName) const;

  // The DOS name DOSBox shows for each entry, in listing order.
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
  // The host name of the first entry of a folder `listed` in listing order
  // that bears plain DOS name `dosName`; empty when none.
  static std::string plainHostNameOf(const std::vector<std::string>& listed,
                                     std::string_view dosName);

 private:
  struct Entry {
    std::string hostName;
    std::string dosName;
    int aliasNumber = 0;  // N of BASE~N; 0 for a name that needs none
  };

  void add(const std::string& hostName, HostNameLetters letters);
  int nextAliasNumber(const std::string& name) const;
  // Index into entries_ of the entry named `dosName`, or -1.
  long long findByDosName(const std::string& dosName) const;

  std::vector<Entry> entries_;            // in listing order
  std::vector<size_t> byDosName_;         // entries_, in DOS name order
  std::vector<size_t> aliasesByDosName_;  // entries with an alias, likewise
};

}  // namespace bbs

#endif  // BBSDATA_DOSBOX_NAMES_H_
