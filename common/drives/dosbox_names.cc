#include "common/drives/dosbox_names.h"

#include <algorithm>
#include <cctype>

#include "common/board/cp437.h"

namespace bbs {

namespace {

// "." and "..", the first entries.
constexpr size_t kDots = 2;

std::string upperCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// A last dot goes, except in "." and "..".
std::string withoutTrailingDot(std::string name) {
  if (name.empty() || name.back() != '.') return name;
  if (name == "." || name == "..") return name;
  name.pop_back();
  return name;
}

// The first `count` letters of each text compared, as strncmp does.
int compareStart(const std::string& a, const std::string& b, size_t count) {
  return a.substr(0, count).compare(b.substr(0, count));
}

// Whether `name` sorts with alias `alias`: they agree on the letters before
// the alias's "~", or on the name's letters before its first dot (at most
// 8) less the width of the alias's "~N", whichever is more.
int compareWithAlias(const std::string& name, const std::string& alias) {
  const size_t tilde = alias.find('~');
  if (tilde == std::string::npos) return name.compare(alias);
  size_t count = tilde;
  const size_t dot = alias.find('.', tilde);
  const size_t numberWidth =
      (dot == std::string::npos ? alias.size() : dot) - tilde;
  const size_t nameLetters = std::min<size_t>(
      name.find('.') == std::string::npos ? name.size() : name.find('.'), 8);
  if (nameLetters > count + numberWidth) count = nameLetters - numberWidth;
  return compareStart(name, alias, count);
}

}  // namespace

DosboxFolderNames::DosboxFolderNames(const std::vector<std::string>& listed,
                                     HostNameLetters letters)
    : letters_(letters) {
  entries_.reserve(listed.size() + kDots);
  addDots();
  for (const std::string& name : listed) add(name);
}

DosboxFolderNames::DosboxFolderNames(HostNameLetters letters,
                                     std::string_view wanted)
    : letters_(letters),
      keepsEveryHostName_(false),
      wanted_(withoutTrailingDot(std::string(wanted))) {
  addDots();
}

void DosboxFolderNames::addDots() {
  // Read from the host with the folder's names, they take places in the
  // sorted list and so move where a search by halves meets a name.
  for (const char* dots : {".", ".."}) {
    entries_.push_back(Entry{dots, 0});
    insertSorted(byDosName_, entries_.size() - 1);
  }
}

void DosboxFolderNames::add(std::string_view hostName) {
  std::string name = upperCase(letters_ == HostNameLetters::kCodePage437
                                   ? utf8ToCp437(hostName)
                                   : std::string(hostName));
  // Spaces leave the name, and a name that had any needs an alias.
  const size_t before = name.size();
  std::erase(name, ' ');
  bool needsAlias = name.size() != before;
  size_t dot = name.find('.');
  if (dot != std::string::npos && name.size() - dot > 4) {
    // An extension longer than 3: leading dots go too.
    name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
    needsAlias = true;
    dot = name.find('.');
  }
  const size_t stemLength = dot == std::string::npos ? name.size() : dot;
  needsAlias = needsAlias || stemLength > 8;
  // A name another entry already has needs an alias as well.
  if (!needsAlias) needsAlias = findByDosName(withoutTrailingDot(name)) >= 0;

  Entry entry{name, 0};
  if (needsAlias) {
    entry.aliasNumber = nextAliasNumber(name);
    const std::string number = std::to_string(entry.aliasNumber);
    const size_t kept = stemLength + number.size() + 1 > 8
                            ? 8 - std::min<size_t>(number.size() + 1, 8)
                            : stemLength;
    entry.dosName = name.substr(0, kept) + "~" + number;
    if (dot != std::string::npos) {
      entry.dosName += name.substr(name.rfind('.'), 4);
    }
  }
  // Its own short copy: the long name's room is not kept with it.
  entry.dosName = std::string(withoutTrailingDot(entry.dosName));
  entry.dosName.shrink_to_fit();
  const size_t index = entries_.size();
  if (keepsEveryHostName_ || entry.dosName == wanted_) {
    hostNames_.emplace(index, std::string(hostName));
  }
  const bool aliased = entry.aliasNumber > 0;
  entries_.push_back(std::move(entry));
  if (aliased) insertSorted(aliasesByDosName_, index);
  insertSorted(byDosName_, index);
}

void DosboxFolderNames::insertSorted(EntrySequence& sorted, size_t index) {
  // Each goes after every entry whose name does not sort after its own, as
  // DOSBox keeps its lists.
  const std::string& wanted = entries_[index].dosName;
  size_t low = 0, high = sorted.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (wanted.compare(dosNameAt(sorted, middle)) < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  sorted.insert(low, index);
}

int DosboxFolderNames::nextAliasNumber(const std::string& name) const {
  // DOSBox searches its sorted aliases by halves and takes the number of
  // the last one of the run that agrees with the name, from where the
  // search met it.
  long long low = 0;
  long long high = static_cast<long long>(aliasesByDosName_.size()) - 1;
  int found = 0;
  while (low <= high) {
    long long middle = (low + high) / 2;
    const auto aliasAt = [&](long long at) -> const std::string& {
      return dosNameAt(aliasesByDosName_, static_cast<size_t>(at));
    };
    const int order = compareWithAlias(name, aliasAt(middle));
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      do {
        found = entries_[aliasesByDosName_.at(static_cast<size_t>(middle))]
                    .aliasNumber;
        ++middle;
      } while (middle < static_cast<long long>(aliasesByDosName_.size()) &&
               compareWithAlias(name, aliasAt(middle)) == 0);
      break;
    }
  }
  return found + 1;
}

long long DosboxFolderNames::findByDosName(const std::string& dosName) const {
  long long low = 0;
  long long high = static_cast<long long>(byDosName_.size()) - 1;
  while (low <= high) {
    const long long middle = (low + high) / 2;
    const size_t index = byDosName_.at(static_cast<size_t>(middle));
    const int order = dosName.compare(entries_[index].dosName);
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      return static_cast<long long>(index);
    }
  }
  return -1;
}

std::string DosboxFolderNames::hostNameOf(std::string_view dosName) const {
  const long long index =
      findByDosName(withoutTrailingDot(std::string(dosName)));
  if (index < 0) return std::string();
  const auto kept = hostNames_.find(static_cast<size_t>(index));
  return kept == hostNames_.end() ? std::string() : kept->second;
}

bool DosboxFolderNames::isPlain(std::string_view dosName) {
  const auto plainLetters = [](std::string_view part, size_t most) {
    return !part.empty() && part.size() <= most &&
           std::all_of(part.begin(), part.end(), [](char c) {
             return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
  };
  const size_t dot = dosName.find('.');
  if (dot == std::string_view::npos) return plainLetters(dosName, 8);
  return plainLetters(dosName.substr(0, dot), 8) &&
         plainLetters(dosName.substr(dot + 1), 3);
}

bool DosboxFolderNames::bearsPlainName(std::string_view hostName,
                                       std::string_view dosName) {
  const size_t length = dosName.size();
  const bool withDot = dosName.find('.') == std::string_view::npos &&
                       hostName.size() == length + 1 && hostName.back() == '.';
  if (hostName.size() != length && !withDot) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(hostName[i]);
    if (std::toupper(c) != static_cast<unsigned char>(dosName[i])) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> DosboxFolderNames::dosNames() const {
  std::vector<std::string> names;
  for (size_t i = kDots; i < entries_.size(); ++i) {
    names.push_back(entries_[i].dosName);
  }
  return names;
}

}  // namespace bbs
