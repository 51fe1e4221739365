/*
 * Works out DOS names from text alone: it reads no directory and keeps no state between calls. A
 * path text passes through dosSplitDrive, and its rest through dosFoldPath, which checks each
 * piece with dosComponent. dosDirectoryNames gives a list of host names their DOS names, and the
 * aliases stay stable only if the caller hands an earlier result back as `kept`. Masks become
 * 11-character forms in dosMaskForm, which dosMaskMatches compares position by position with a
 * name padded the same way.
 */
#include "platform/dosname.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace {

const char *const deviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                   "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

char upperAscii(char c) {
  // Only a to z change, whatever the locale, so the bytes of a UTF-8 sequence pass through
  // untouched.
  return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

std::string upperAscii(std::string s) {
  for (char &c : s) c = upperAscii(c);
  return s;
}

// True when every byte of a name field is allowed and its length fits.
bool validField(const std::string &s, size_t minLength, size_t maxLength, bool wildcards) {
  if (s.size() < minLength || s.size() > maxLength) return false;
  for (char c : s)
    if (!dosNameCharacter(c) && !(wildcards && (c == '*' || c == '?'))) return false;
  return true;
}

// Splits at the one dot; false when there are two or more.
bool splitName(const std::string &s, std::string &name, std::string &ext, bool &hasDot) {
  size_t dot = s.find('.');
  hasDot = dot != std::string::npos;
  if (hasDot && s.find('.', dot + 1) != std::string::npos) return false;
  name = s.substr(0, dot);
  ext = hasDot ? s.substr(dot + 1) : "";
  return true;
}

// A field of the 11-character form: "*" fills the rest with "?".
std::string maskField(const std::string &s, size_t width) {
  std::string out;
  for (char c : s) {
    if (c == '*') return out + std::string(width - out.size(), '?');
    out += upperAscii(c);
  }
  // The text must not be longer than width, as the unsigned subtraction would wrap to a huge
  // count.
  return out + std::string(width - out.size(), ' ');
}

std::string dotEntryForm(const std::string &s) {
  return s + std::string(11 - s.size(), ' ');
}

// Base letters of U+00C0 to U+00FF (the UTF-8 sequences C3 80 to C3 BF).
const char latinLetters[] = "AAAAAAACEEEEIIIIDNOOOOO_OUUUUY_SAAAAAAACEEEEIIIIDNOOOOO_OUUUUY_Y";

// A part of a host name as alias characters: upper case, an accented Latin
// letter as its base letter, blanks and dots dropped, and "_" for any other
// character a DOS name cannot hold (one for a whole UTF-8 sequence).
std::string aliasChars(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = (unsigned char)s[i];
    if (c == ' ' || c == '.') continue;
    if (c < 0x80) {
      out += dosNameCharacter(char(c)) ? upperAscii(char(c)) : '_';
      continue;
    }
    auto continuation = [&](size_t k) {
      return k < s.size() && ((unsigned char)s[k] & 0xC0) == 0x80;
    };
    // The second byte runs from 80h to BFh, so it indexes the 64 letters exactly: C3 A9 gives 29h,
    // an "E". A C3 without a continuation byte becomes "_".
    out += c == 0xC3 && continuation(i + 1) ? latinLetters[(unsigned char)s[i + 1] - 0x80] : '_';
    if (c >= 0xC0)
      while (continuation(i + 1)) i++;
  }
  return out;
}

// The first free alias of a host name. next holds, per first six characters
// and extension (all that an alias shows), the number to try first, so that
// many similar names take linear time.
std::string aliasOf(const std::string &host, const std::map<std::string, std::string> &taken,
                    std::map<std::string, int> &next) {
  size_t dot = host.rfind('.');
  std::string base = aliasChars(host.substr(0, dot));
  std::string ext = dot == std::string::npos ? "" : aliasChars(host.substr(dot + 1)).substr(0, 3);
  if (base.empty()) base = "_";
  // A reference into the map, so the number reached is kept for the next similar name. That call
  // tries it again, finds it taken and moves on.
  int &n = next[base.substr(0, 6) + "." + ext];
  for (n = std::max(n, 1);; n++) {
    std::string tail = "~" + std::to_string(n);
    if (tail.size() > 7) return "";
    // The base shrinks as the number grows, keeping the name within 8 characters: "ARCHIV~1", then
    // "ARCHI~10". Shorter bases can then meet those of another counter, which the lookup in
    // `taken` catches.
    std::string alias = base.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail;
    if (!ext.empty()) alias += "." + ext;
    if (!taken.count(alias)) return alias;
  }
}

} // namespace

bool dosNameCharacter(char c) {
  // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out first.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'()-@^_`{}~", c));
}

std::string dosComponent(const std::string &text) {
  std::string name, ext;
  bool hasDot;
  if (!splitName(text, name, ext, hasDot)) return "";
  if (!validField(name, 1, 8, false) || !validField(ext, 0, 3, false)) return "";
  return upperAscii(ext.empty() ? name : name + "." + ext);
}

std::string dosNameOfHost(const std::string &hostName) {
  // dosComponent would drop a trailing dot and make "NAME." look like the separate host file
  // "NAME".
  if (hostName.empty() || hostName.front() == '.' || hostName.back() == '.') return "";
  return dosComponent(hostName);
}

std::map<std::string, std::string>
dosDirectoryNames(std::vector<std::string> hostNames,
                  const std::map<std::string, std::string> &kept) {
  // Sorting puts upper case before lower case, so "README" keeps its own name and "readme" gets
  // "README~1". Equal names are dropped, or the second would get an alias too.
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  std::map<std::string, std::string> names;
  std::vector<std::string> rest;
  // Real names are entered first, then kept aliases, then new ones. emplace never replaces an
  // entry, so this order decides who wins a contested name.
  for (const std::string &host : hostNames) {
    if (host.empty() || host[0] == '.') continue; // ".", ".." and hidden files
    std::string name = dosNameOfHost(host);
    if (name.empty() || dosIsDeviceComponent(name) || !names.emplace(name, host).second)
      rest.push_back(host);
  }
  std::map<std::string, std::string> keptAlias; // host name -> alias given before
  for (auto &[alias, host] : kept) keptAlias.emplace(host, alias);
  std::vector<std::string> fresh;
  for (const std::string &host : rest) {
    auto old = keptAlias.find(host);
    if (old == keptAlias.end() || !names.emplace(old->second, host).second) fresh.push_back(host);
  }
  std::map<std::string, int> next;
  for (const std::string &host : fresh) {
    std::string alias = aliasOf(host, names, next);
    if (!alias.empty()) names.emplace(alias, host);
  }
  return names;
}

bool dosIsDeviceComponent(const std::string &component) {
  // Only the part before the first dot counts, so "nul.txt" is a device too.
  std::string name = upperAscii(component.substr(0, component.find('.')));
  for (const char *d : deviceNames)
    if (name == d) return true;
  return false;
}

char dosDriveLetter(char c) {
  c = upperAscii(c);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::pair<char, std::string> dosSplitDrive(const std::string &text, char currentDrive) {
  // "C:NAME" leaves "NAME" without a leading separator, so dosFoldPath resolves it against the
  // base directory.
  if (text.size() < 2 || text[1] != ':') return {currentDrive, text};
  char d = dosDriveLetter(text[0]);
  if (!d) raiseError(64);
  return {d, text.substr(2)};
}

std::vector<std::string> dosFoldPath(const std::string &rest, std::vector<std::string> base) {
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) base.clear();
  size_t start = 0;
  // `start` may equal the size, which yields one last empty piece, skipped below. An empty text
  // therefore returns base unchanged.
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    std::string piece = rest.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!base.empty()) base.pop_back();
      continue;
    }
    std::string c = dosComponent(piece);
    if (c.empty()) raiseError(64);
    base.push_back(c);
  }
  return base;
}

std::string dosMaskForm(const std::string &mask) {
  // Handled before the split, which would refuse ".." for its two dots.
  if (mask == "." || mask == "..") return dotEntryForm(mask);
  std::string name, ext;
  bool hasDot;
  if (!splitName(mask, name, ext, hasDot)) return "";
  if (!validField(name, 1, 8, true) || !validField(ext, 0, 3, true)) return "";
  // "*" becomes eleven "?", while "*." has a dot and ends in three blanks, matching only names
  // without an extension.
  bool anyExtension = !hasDot && name.find('*') != std::string::npos;
  return maskField(name, 8) + (anyExtension ? "???" : maskField(ext, 3));
}

bool dosMaskMatches(const std::string &form, const std::string &name) {
  std::string nameForm;
  if (name == "." || name == "..") {
    nameForm = dotEntryForm(name);
  } else {
    size_t dot = name.find('.');
    nameForm = maskField(name.substr(0, dot), 8) +
               maskField(dot == std::string::npos ? "" : name.substr(dot + 1), 3);
  }
  // An invalid mask has an empty form and so matches nothing.
  if (form.size() != 11) return false;
  for (size_t i = 0; i < 11; i++)
    if (form[i] != '?' && form[i] != nameForm[i]) return false;
  return true;
}
