// String, character-set and timing utilities.
#include "ui/strutil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/video.h"
#include "ui/screen.h"

namespace {

// IBM code (code page 437) of the ANSI codes A0h to FFh.
const uint8_t ansiTable[96] = {
    0x20, 0xAD, 0x9B, 0x9C, 0x23, 0x9D, 0x7C, 0x15, 0x20, 0x63, 0xA6, 0xAE, 0xAA, 0xC4, 0x52, 0xC4,
    0xF8, 0xF1, 0xFD, 0xFC, 0x27, 0xE6, 0x14, 0xF9, 0x2C, 0xFC, 0xA7, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0xA5, 0x4F, 0x4F, 0x93, 0x93, 0x99, 0x78, 0x30, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x70, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0x69, 0x8C, 0x8B,
    0x64, 0xA4, 0x6F, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x50, 0x98,
};

// Lower-case IBM letters above "z" and their upper-case partners.
const uint8_t upperTable[7][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0x87, 0x80},
                                  {0xA4, 0xA5}, {0x82, 0x90}, {0x86, 0x8F}};

uint8_t byteAt(const std::string &s, size_t i) {
  return uint8_t(s[i]);
}

// The UTF-8 character at s[i]: its length with the code point in u, 0 when
// the bytes there are no UTF-8 (overlong forms, surrogates and code points
// above 10FFFFh included), -1 when s ends inside a character that is valid
// so far.
int utf8Character(const std::string &s, size_t i, char32_t &u) {
  uint8_t lead = byteAt(s, i);
  if (lead < 0x80) {
    u = lead;
    return 1;
  }
  int n = lead >= 0xC2 && lead <= 0xDF   ? 2
          : lead >= 0xE0 && lead <= 0xEF ? 3
          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                         : 0;
  if (n == 0) return 0;
  // The second byte's range excludes the overlong forms, the surrogates and
  // everything beyond 10FFFFh.
  uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  u = lead & (0x7F >> n);
  for (int k = 1; k < n; k++) {
    if (i + size_t(k) >= s.size()) return -1;
    uint8_t c = byteAt(s, i + size_t(k));
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    u = (u << 6) | (c & 0x3F);
  }
  return n;
}

// Where the run of ASCII bytes that starts at `from` ends (8 bytes at a time).
size_t asciiRun(const std::string &s, size_t from) {
  size_t i = from;
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < s.size() && uint8_t(s[i]) < 0x80) i++;
  return i;
}

// The sort key of a byte: a-z upper-cased, everything else as it is.
uint8_t sortKey(uint8_t c) {
  return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

// True when a sorts after b, comparing the upper-cased (a-z only) texts.
bool sortsAfter(const std::string &a, const std::string &b) {
  for (size_t i = 0; i < a.size() && i < b.size(); i++) {
    uint8_t x = sortKey(byteAt(a, i)), y = sortKey(byteAt(b, i));
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

} // namespace

void upperCaseInPlace(std::string &s) {
  for (char &c : s) {
    uint8_t b = uint8_t(c);
    if (b >= 'a' && b <= 'z') c = char(b - 32);
    if (b <= 'z') continue;
    for (const auto &pair : upperTable)
      if (pair[0] == b) c = char(pair[1]);
  }
}

void ansiToIbm(std::string &s) {
  for (size_t i = asciiRun(s, 0); i < s.size(); i = asciiRun(s, i + 1)) {
    char &c = s[i];
    uint8_t b = uint8_t(c);
    if (b >= 0xA0)
      c = char(ansiTable[b - 0xA0]);
    else if (b >= 0x80)
      c = ' ';
  }
}

// Several ANSI codes share one IBM code (Ô, Õ and ô are all ô): an IBM
// character the ANSI set holds itself becomes that code (its glyph's code
// point), any other the first ANSI code that shows as it, or a blank.
void ibmToAnsi(std::string &s) {
  for (char &c : s) {
    uint8_t b = uint8_t(c);
    if (b < 0x14 || (b >= 0x20 && b <= 0x7E)) continue;
    char32_t u = videoGlyph(b);
    if (u >= 0xA0 && u <= 0xFF && ansiTable[u - 0xA0] == b) {
      c = char(u);
      continue;
    }
    c = ' ';
    for (int k = 0; k < 96; k++)
      if (ansiTable[k] == b) {
        c = char(0xA0 + k);
        break;
      }
  }
}

TextFileKind detectTextFile(const std::string &bytes, bool whole) {
  bool cr = false, lf = false;
  int valid = 0, invalid = 0; // characters beyond ASCII, and bytes that are none
  for (size_t i = 0; i < bytes.size();) {
    size_t run = asciiRun(bytes, i) - i; // ASCII, the most of a text: nothing to decode
    if (run > 0) {
      cr = cr || std::memchr(bytes.data() + i, '\r', run);
      lf = lf || std::memchr(bytes.data() + i, '\n', run);
      i += run;
      continue;
    }
    char32_t u;
    int n = utf8Character(bytes, i, u);
    if (n < 0 && !whole) break;
    if (n <= 0) {
      invalid++;
      i++;
      continue;
    }
    valid++; // beyond ASCII, so never a line end
    i += size_t(n);
  }
  bool utf8 = valid > 0 && invalid == 0;
  return {utf8, utf8 && bytes.compare(0, 3, utf8Bom) == 0, valid > 0 && invalid > 0, lf && !cr};
}

int utf8ToIbm(std::string &s) {
  std::string out;
  out.reserve(s.size());
  int substitutes = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t u;
    int n = utf8Character(s, i, u);
    int code = n == 1 ? int(u) : n > 1 ? videoCodeOf(u) : -1;
    if (code < 0) code = uint8_t(substituteChar), substitutes++;
    out.push_back(char(code));
    i += size_t(n > 0 ? n : 1);
  }
  s = std::move(out);
  return substitutes;
}

std::string ibmToUtf8(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint8_t c = byteAt(s, i);
    // The text's glyphs (80h-FFh and the editor's ¶ and §) in runs; other
    // control bytes stay as they are.
    auto glyph = [](uint8_t b) { return b >= 0x80 || b == 0x14 || b == 0x15; };
    if (!glyph(c)) {
      out.push_back(char(c));
      i++;
      continue;
    }
    size_t end = i;
    while (end < s.size() && glyph(byteAt(s, end))) end++;
    out += videoTextUtf8(s.substr(i, end - i));
    i = end;
  }
  return out;
}

int lengthWithoutTrailingBlanks(const std::string &s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? 0 : int(n + 1);
}

std::string padRight(const std::string &s, int n) {
  if (n < int(s.size())) raiseError(5);
  return s + std::string(size_t(n) - s.size(), ' ');
}

std::string removeBlanks(const std::string &s) {
  std::string out;
  for (char c : s)
    if (uint8_t(c) > ' ') out += c;
  return out;
}

void cleanListField(std::string &s) {
  for (char &c : s)
    if (c == ',') c = ';';
  size_t first = s.find_first_not_of(' ');
  s = first == std::string::npos ? "" : trimRight(s.substr(first));
}

std::string expandTabs(const std::string &s) {
  if (s.find('\t') == std::string::npos) return s;
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out.append(8 - out.size() % 8, ' ');
    else
      out += c;
  }
  return out;
}

std::string compressTabs(const std::string &s) {
  std::string out;
  size_t i = 0; // 0-based; the run rules below count 1-based positions
  while (i < s.size()) {
    if (s[i] != ' ') {
      out += s[i++];
      continue;
    }
    size_t d = i + 1, e = s.find_first_not_of(' ', i);
    e = (e == std::string::npos ? s.size() : e) + 1;
    long t = long((e - 1) / 8 * 8), f = t - long(d);
    if (f > 1) {
      out.append(size_t(f / 8 + 1), '\t');
      i = size_t(t); // the rest of the run is looked at again
    } else {
      out.append(e - d, ' ');
      i = e - 1;
    }
  }
  return out;
}

namespace {

// The k-th comma becomes the blanks up to column width * k + 1; a field too
// long for its column raises 5 (strict) or is followed by one blank.
std::string fieldsInColumns(const std::string &s, int width, bool strict) {
  std::string out;
  size_t column = 0;
  for (char c : s) {
    if (c != ',') {
      out.push_back(c);
      continue;
    }
    column += size_t(width);
    if (strict && out.size() > column) raiseError(5);
    out.resize(out.size() <= column ? column : out.size() + 1, ' ');
  }
  return out;
}

} // namespace

std::string alignFields(const std::string &s, int width) {
  return fieldsInColumns(s, width, true);
}

std::string layoutFields(const std::string &s, int width) {
  return fieldsInColumns(s, width, false);
}

std::string onOffMark(bool flag) {
  return flag ? " \xFB" : " -";
}

std::string cutAtNul(const std::string &s) {
  return s.substr(0, s.find('\0'));
}

std::string firstWord(const std::string &s) {
  return s.substr(0, s.find(' '));
}

std::string fileNamePart(const std::string &path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string subAddress(const std::string &s) {
  size_t gt = s.find('>');
  return gt == std::string::npos ? "" : s.substr(gt + 1);
}

std::string hexDigitsOnly(std::string &s) {
  upperCaseInPlace(s);
  std::string digits;
  for (char c : s) {
    if (c == '>') break;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) digits += c;
  }
  return digits;
}

std::string hexDigitsOnly(const std::string &s) {
  std::string copy = s;
  return hexDigitsOnly(copy);
}

bool isNetworkAddress(const std::string &s) {
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  auto isAlnum = [&](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
  std::string u = s;
  upperCaseInPlace(u);
  size_t gt = u.find('>');
  std::string digits = u.substr(0, gt);
  if (digits.size() != 14 || !std::all_of(digits.begin(), digits.end(), isHex)) return false;
  if (gt == std::string::npos) return true;
  std::string sub = u.substr(gt + 1);
  return !sub.empty() && sub.size() <= 4 && std::all_of(sub.begin(), sub.end(), isAlnum);
}

std::string trimRight(const std::string &s) {
  return s.substr(0, size_t(lengthWithoutTrailingBlanks(s)));
}

std::string cutInTheMiddle(const std::string &s, size_t width) {
  constexpr size_t head = 16;
  if (s.size() <= width) return s;
  return s.substr(0, head) + "..." + s.substr(s.size() - (width - head - 3));
}

void sortStrings(int n) {
  if (n > int(ItemList.size())) raiseError(9);
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; i++)
      for (int j = i; j >= gap && sortsAfter(ItemList[j - gap], ItemList[j]); j -= gap)
        std::swap(ItemList[j - gap], ItemList[j]);
}

std::string tempFileName(int n) {
  return paths.workDir + "TZR" + std::to_string(n) + ".TMP";
}

double secondsOfDay() {
  return hostSecondsSinceMidnight();
}

double secondsSince(double t) {
  double d = secondsOfDay() - t;
  return d < 0 ? d + 86400 : d;
}

void waitTenths(int n) {
  double start = secondsOfDay();
  for (double left; (left = n / 10.0 - secondsSince(start)) > 0;) hostSleepMs(msCovering(left));
}
