// String, character-set and timing utilities: tables of inputs and results.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

struct Case {
  std::string in, out;
};

// Each input is copied because the conversion overwrites its argument; the failure message can
// then still show the original text.
template <typename F> void expectInPlace(const std::vector<Case> &cases, F convert) {
  for (const Case &c : cases) {
    std::string s = c.in;
    convert(s);
    EXPECT_EQ(s, c.out) << "input: " << c.in;
  }
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. A result of 0
// means that no ProgramError came; other exceptions pass through to the test framework.
int errorOf(void (*f)()) {
  try {
    f();
  } catch (const ProgramError &e) {
    return e.code;
  }
  return 0;
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\xE1e"
// would be read as one escape, not as E1h and the letter e. The bytes 85h and A0h are small
// accented letters for which the IBM set has no capital, so they stay.
TEST(UpperCase, LettersAndTheSevenAccentedPairs) {
  expectInPlace({{"gr\x94\xE1"
                  "e",
                  "GR\x99\xE1"
                  "E"}, // ß has no partner
                 {"az AZ 09", "AZ AZ 09"},
                 {"\x84\x94\x81\x87\xA4\x82\x86", "\x8E\x99\x9A\x80\xA5\x90\x8F"},
                 {"@[`{~\x7F\x8E\x85\xA0", "@[`{~\x7F\x8E\x85\xA0"}, // no partners
                 {"", ""}},
                upperCaseInPlace);
}

// Each byte gives exactly one byte, so the length of a text stays the same. Characters the IBM set
// lacks may become a lookalike: the multiplication sign D7h gives "x" and D8h gives the digit 0.
TEST(Charset, AnsiToIbm) {
  expectInPlace({{"\x80\x9F\xA0", "   "}, // 80h-9Fh and A0h give blanks
                 {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "\x8E\x99\x9A\x84\x94\x81\xE1"},
                 {"\xFF", "\x98"},
                 {"\xA7\xB6\xC6\xD7\xD8\xDE\xE9\xF7\xFE", "\x15\x14\x92x0p\x82\xF6P"},
                 {"plain\r\n\x7F", "plain\r\n\x7F"}},
                ansiToIbm);
}

// A character the ANSI set holds is written as itself, although other
// ANSI codes show as it too (ô for Ô and Õ); one it lacks as the first.
TEST(Charset, IbmToAnsiTakesTheCharacterItselfElseTheFirstOccurrence) {
  // The directions are not mirror images: 7Fh passes through ansiToIbm unchanged but becomes a
  // blank here.
  expectInPlace({{"\x81", "\xFC"},
                 {"\x1B\x7F\xB0", "   "}, // not in the table
                 {"\r\n\x13 A~", "\r\n\x13 A~"},
                 {"bient\x93t", "bient\xF4t"}, // not D4h (Ô), which shows as ô too
                 {"\x14", "\xB6"},             // the pilcrow, not the control byte
                 {"\xC4", "\xAD"},             // a line: the first that shows as it
                 {"\xFC", "\xB3"},
                 {"\x15\xE1\x84", "\xA7\xDF\xE4"}},
                ibmToAnsi);
}

// Only characters with a code of their own in both sets can return. D8h, for one, becomes the
// digit 0 and would stay a digit.
TEST(Charset, LettersOfTheIbmSetSurviveTheRoundTrip) {
  std::string ansi = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \xE9\xE7\xF4\xE0\xF1\xB6\xA7";
  std::string s = ansi;
  ansiToIbm(s);
  ibmToAnsi(s);
  EXPECT_EQ(s, ansi);
}

TEST(Charset, TextFileKinds) {
  struct KindCase {
    const char *what;
    std::string bytes;
    // False says that the bytes are only the start of a file. An unfinished character at the end
    // is then put down to the cut, so C3 BC E2 82 counts as UTF-8; as a whole file the same bytes
    // are mixed.
    bool whole;
    // Plain ASCII sets neither utf8 nor mixed. Mixed needs a valid UTF-8 part, at least the byte
    // order mark, beside bytes that do not fit; with no valid part at all both stay false. A
    // single CR LF is enough to clear lfEnds.
    bool utf8, mixed, lfEnds;
    bool bom = false;
  };
  // The malformed cases have the bit pattern of UTF-8 but forbidden values: C0 AF would be a
  // two-byte "/", ED A0 80 is D800h and F4 90 80 80 is 110000h. They must not make a text count as
  // UTF-8.
  const KindCase cases[] = {
      {"pure ASCII with CR LF", "abc\r\ndef\r\n", true, false, false, false},
      {"pure ASCII with LF", "abc\ndef\n", true, false, false, true},
      {"CR and LF both", "a\nb\r\n", true, false, false, false},
      {"umlauts",
       "Gr\xC3\xBC\xC3\x9F"
       "e\n",
       true, true, false, true},
      {"euro sign", "12 \xE2\x82\xAC\r\n", true, true, false, false},
      {"four-byte character", "\xF0\x9F\x98\x80", true, true, false, false},
      {"ANSI umlauts",
       "Gr\xFC\xDF"
       "e\r\n",
       true, false, false, false},
      {"PC set umlauts",
       "Gr\x81\xE1"
       "e\r\n",
       true, false, false, false},
      {"UTF-8 and an ANSI byte", "\xC3\xBC and \xFC", true, false, true, false},
      {"overlong form", "\xC0\xAF\xE0\x80\xAF", true, false, false, false},
      {"surrogate", "\xED\xA0\x80", true, false, false, false},
      {"beyond 10FFFFh", "\xF4\x90\x80\x80", true, false, false, false},
      {"lone continuation byte", "a\x80", true, false, false, false},
      {"a character cut by the end of a sample", "\xC3\xBC\xE2\x82", false, true, false, false},
      {"a character cut by the end of the file", "\xC3\xBC\xE2\x82", true, false, true, false},
      {"empty", "", true, false, false, false},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "abc\n",
       true, true, false, true, true},
      {"byte order mark, then an ANSI byte", "\xEF\xBB\xBF\xFC", true, false, true, false},
  };
  for (const KindCase &c : cases) {
    TextFileKind k = detectTextFile(c.bytes, c.whole);
    EXPECT_EQ(k.utf8, c.utf8) << c.what;
    EXPECT_EQ(k.mixed, c.mixed) << c.what;
    EXPECT_EQ(k.lfEnds, c.lfEnds) << c.what;
    EXPECT_EQ(k.bom, c.bom) << c.what;
  }
}

TEST(Charset, Utf8ToIbmWithSubstitutes) {
  struct ConvertCase {
    std::string in, out;
    // Counts characters, not bytes: the three bytes of the euro sign give one B1h and add 1. A
    // stray byte such as FFh also counts as one.
    int substitutes;
  };
  const ConvertCase cases[] = {
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", "\x84\x94\x81\x8E\x99\x9A\xE1",
       0},
      {"\xE2\x95\x90\xE2\x96\x88 \xCE\xB1", "\xCD\xDB \xE0", 0}, // frames, blocks, Greek
      {"\xC2\xB6\xC2\xA7", "\x14\x15", 0},                       // pilcrow, section sign
      {"a\tb\x01", "a\tb\x01", 0},                               // ASCII as it is
      {"12 \xE2\x82\xAC, \xE2\x80\x9Eja\xE2\x80\x9C", "12 \xB1, \xB1ja\xB1", 3}, // euro, quotes
      {"\xF0\x9F\x98\x80!", "\xB1!", 1},
      {"a\xFF"
       "b",
       "a\xB1"
       "b",
       1},
  };
  for (const ConvertCase &c : cases) {
    std::string s = c.in;
    EXPECT_EQ(utf8ToIbm(s), c.substitutes) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

// Every character of the set comes back from UTF-8 as it went there.
TEST(Charset, CodePage437SurvivesUtf8) {
  std::string all;
  // The counter is an int because a byte would wrap from FFh to 0 and the loop would never end.
  for (int c = 0x20; c < 0x100; c++)
    if (c != 0x7F) all.push_back(char(c));
  // These two control codes stand for the pilcrow and the section sign, so they go through UTF-8
  // as characters, while the tab stays a tab.
  all += "\x14\x15\t";
  std::string s = ibmToUtf8(all);
  // Checks the encoding on its own, since a mistake shared by both conversions would cancel out in
  // the round trip.
  EXPECT_TRUE(detectTextFile(s, true).utf8);
  EXPECT_EQ(utf8ToIbm(s), 0);
  EXPECT_EQ(s, all);
}

TEST(Blanks, PadRight) {
  EXPECT_EQ(padRight("ab", 5), "ab   ");
  EXPECT_EQ(padRight("ab", 2), "ab");
  EXPECT_EQ(padRight("", 0), "");
  // A text longer than the width raises error 5 instead of being cut.
  EXPECT_EQ(errorOf([] { padRight("abc", 2); }), 5);
}

TEST(Blanks, TrimmingAndRemoving) {
  EXPECT_EQ(lengthWithoutTrailingBlanks("ab  "), 2);
  EXPECT_EQ(lengthWithoutTrailingBlanks("   "), 0);
  // Only spaces count as trailing blanks here; the tab ends the search and is part of the length.
  EXPECT_EQ(lengthWithoutTrailingBlanks(" a\t"), 3);
  EXPECT_EQ(trimRight(" a b  "), " a b");
  // Control characters go along with the blanks, but E1h must stay, although it is negative where
  // char is signed.
  EXPECT_EQ(removeBlanks(" a\tb\x01\xE1 c "), "ab\xE1"
                                              "c");
  // The outer blanks go and the comma becomes a semicolon; a field of nothing but blanks ends up
  // empty.
  std::string field = "  a,b  ";
  cleanListField(field);
  EXPECT_EQ(field, "a;b");
  field = "   ";
  cleanListField(field);
  EXPECT_EQ(field, "");
}

// Stops lie every 8 columns, and a tab always moves on by at least one. After 7 characters it
// gives a single blank, after 8 it gives a full 8.
TEST(Tabs, Expand) {
  for (const Case &c : std::vector<Case>{{"a\tb", "a       b"},
                                         {"12345678\tx", "12345678        x"},
                                         {"abcdefg\tx", "abcdefg x"},
                                         {"\t\t", std::string(16, ' ')},
                                         {"ab\tc\td", "ab      c       d"}})
    EXPECT_EQ(expandTabs(c.in), c.out) << c.in;
}

// A tab replaces the part of a run up to a stop when that part has at least 3 blanks. In the last
// case the 20 blanks begin at column 1 counted from 0: 7 reach column 8, 8 more reach 16, and the
// other 5 stay.
TEST(Tabs, Compress) {
  for (const Case &c :
       std::vector<Case>{{std::string(16, ' ') + "x", "\t\tx"},
                         {"abcdef  x", "abcdef  x"},       // f = 1: no tab
                         {"abcde   x", "abcde\tx"},        // three blanks reach the stop
                         {"        x", "\tx"},             // a run of exactly eight
                         {"ab          x", "ab\t    x"},   // the rest after the stop stays
                         {"12345678   x", "12345678   x"}, // no stop reached
                         {"abc          ", "abc\t     "},  // a run at the end of the text
                         {"a  b    c", "a  b\tc"},         // only the run that reaches a stop
                         {"x" + std::string(20, ' ') + "y", "x\t\t     y"}})
    EXPECT_EQ(compressTabs(c.in), c.out) << c.in;
}

TEST(Tabs, RoundTrips) {
  // Blanks come back exactly; tabs come back where 3 or more blanks reach a stop.
  for (std::string s : {"        x", "ab  cd      ef           g", "   x   y        ", "no runs"})
    EXPECT_EQ(expandTabs(compressTabs(s)), s) << s;
  // These tabs span 6 and 7 blanks and so come back as tabs. The one after "abcdef" spans only 2
  // and stays as blanks.
  EXPECT_EQ(compressTabs(expandTabs("ab\tc\td")), "ab\tc\td");
  EXPECT_EQ(compressTabs(expandTabs("abcdef\tx")), "abcdef  x");
}

// The commas vanish and each field starts at a multiple of the width. The last field gets no
// padding, so "abc" keeps its length.
TEST(Fields, AlignFields) {
  EXPECT_EQ(alignFields("ab,cd,ef", 10), "ab        cd        ef");
  EXPECT_EQ(alignFields("abc", 4), "abc");
  EXPECT_EQ(alignFields("abcd,e", 4), "abcde"); // a field that fills its column
  EXPECT_EQ(alignFields("ab,", 4), "ab  ");
  EXPECT_EQ(alignFields(",x", 3), "   x");
  // A field too long for its column raises error 5 instead of pushing the later columns out of
  // line; the second case shows this beyond the first field.
  EXPECT_EQ(errorOf([] { alignFields("abcde,f", 4); }), 5);
  EXPECT_EQ(errorOf([] { alignFields("a,bcdef,g", 4); }), 5);
}

TEST(Extraction, PartsOfTexts) {
  // The length is given because a string built from the bare literal would already end at the NUL.
  EXPECT_EQ(cutAtNul(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(cutAtNul("abc"), "abc");
  EXPECT_EQ(firstWord("ab cd"), "ab");
  EXPECT_EQ(firstWord("abc"), "abc");
  EXPECT_EQ(fileNamePart("C:\\MAIL\\A.TXT"), "A.TXT");
  EXPECT_EQ(fileNamePart("A:B.TXT"), "B.TXT");
  EXPECT_EQ(fileNamePart("B.TXT"), "B.TXT");
  // The first ">" divides the address; a later one belongs to the sub-address.
  EXPECT_EQ(subAddress("0123>AB>C"), "AB>C");
  EXPECT_EQ(subAddress("0123"), "");
  EXPECT_EQ(onOffMark(true), " \xFB");
  EXPECT_EQ(onOffMark(false), " -");
}

TEST(Extraction, HexDigitsOnly) {
  std::string s = "12ab>x9";
  // A modifiable string is itself turned to upper case, while the const one below stays as it was.
  // Other characters are skipped, but ">" ends the search, so the 9 after it is not taken.
  EXPECT_EQ(hexDigitsOnly(s), "12AB");
  EXPECT_EQ(s, "12AB>X9");
  const std::string kept = "0a-1b g";
  EXPECT_EQ(hexDigitsOnly(kept), "0A1B");
  EXPECT_EQ(kept, "0a-1b g");
  EXPECT_EQ(hexDigitsOnly(std::string("xyz")), "");
  EXPECT_EQ(hexDigitsOnly(std::string(">12")), "");
}

TEST(Extraction, NetworkAddresses) {
  // A valid address has exactly 14 hexadecimal digits in either case, then optionally ">" with one
  // to four ASCII letters or digits.
  struct {
    const char *text;
    bool valid;
  } cases[] = {
      {"0A0B0C12AB34CD", true},        {"0a0b0c12ab34cd", true}, {"0A0B0C12AB34CD>A", true},
      {"0A0B0C12AB34CD>ab12", true},   {"0A0B0C12AB34C", false}, // 13 digits
      {"0A0B0C12AB34CDE", false},                                // 15
      {"0A0B0C12AB34CG", false},                                 // not hexadecimal
      {"0A0B 0C12AB34CD", false},                                // a blank inside
      {"0A0B0C12AB34CD>", false},                                // ">" without a sub-address
      {"0A0B0C12AB34CD>ABCDE", false},                           // five characters
      {"0A0B0C12AB34CD>A-B", false},                             // not a letter or digit
      {"0A0B0C12AB34CD>\x84", false},                            // nor an umlaut
      {"0A0B0C12AB34CD>A>B", false},   {">AB", false},           {"", false},
  };
  for (auto &c : cases) EXPECT_EQ(isNetworkAddress(c.text), c.valid) << c.text;
}

// sortStrings works on the global ItemList, so the items are copied in and out again. The count n
// is separate from the number of items so that a test can sort only the front part and still see
// the rest.
std::vector<std::string> sorted(const std::vector<std::string> &items, int n) {
  for (size_t i = 0; i < items.size(); i++) ItemList[i] = items[i];
  sortStrings(n);
  return {ItemList.begin(), ItemList.begin() + long(items.size())};
}

TEST(Sort, CaseInsensitiveByteOrder) {
  using V = std::vector<std::string>;
  // Case is folded to capitals: "[" is 5Bh and sorts after "Z" (5Ah), whereas folding to small
  // letters would put it before "a" (61h).
  EXPECT_EQ(sorted({"[SUB]", "Zeta", "alpha", "9x"}, 4), (V{"9x", "alpha", "Zeta", "[SUB]"}));
  // Bytes above 7Fh sort after the letters; accented letters are not folded.
  EXPECT_EQ(sorted({"\x8E"
                    "rger",
                    "zebra",
                    "\x84"
                    "a"},
                   3),
            (V{"zebra",
               "\x84"
               "a",
               "\x8E"
               "rger"}));
  EXPECT_EQ(sorted({"abc", "ABC"}, 2), (V{"abc", "ABC"}));
  // Equal texts end where the gap procedure leaves them (not a stable sort).
  EXPECT_EQ(sorted({"zz", "b", "B", "a", "bb"}, 5), (V{"a", "B", "b", "bb", "zz"}));
  // Only the first n entries move.
  EXPECT_EQ(sorted({"c", "b", "a"}, 2), (V{"b", "c", "a"}));
  EXPECT_EQ(errorOf([] { sortStrings(102); }), 9);
}

TEST(Files, TempFileName) {
  // The directory needs its closing backslash, because the file name is simply appended.
  paths.workDir = "C:\\AB\\";
  EXPECT_EQ(tempFileName(3), "C:\\AB\\TZR3.TMP");
  // The paths are global, so the made-up directory must not stay for later tests.
  paths = Paths();
}

TEST(Timing, SecondsSinceAcrossMidnight) {
  hostClockSet({2024, 5, 1, 0, 0, 0});
  hostClockAdvance(0.5);
  EXPECT_DOUBLE_EQ(secondsOfDay(), 0.5);
  // The clock stands at 0.5, before the start time, which means that midnight has passed: 0.5 -
  // 86399.5 + 86400 = 1.
  EXPECT_DOUBLE_EQ(secondsSince(86399.5), 1.0);
  EXPECT_DOUBLE_EQ(secondsSince(0.25), 0.25);
}

TEST(Timing, WaitTenthsWaitsOnTheClock) {
  // One second before midnight, so a wait of 1.5 seconds ends at 0.5 on the next day. A wait for a
  // fixed end time of 86400.5 would never finish.
  hostClockSet({2024, 5, 1, 23, 59, 59});
  double start = secondsOfDay();
  waitTenths(15); // passes midnight
  // The tolerance leaves room for a clock that moves in small steps.
  EXPECT_NEAR(secondsSince(start), 1.5, 0.01);
  start = secondsOfDay();
  waitTenths(0);
  // A wait of zero must not move the clock at all, hence the exact comparison.
  EXPECT_DOUBLE_EQ(secondsSince(start), 0.0);
}

} // namespace
