#pragma once
// String, character-set and timing utilities. Texts are byte strings in code
// page 437; "in place" routines change the caller's string.
#include <string>

void upperCaseInPlace(std::string &s);
void ansiToIbm(std::string &s);
void ibmToAnsi(std::string &s);

// What the first bytes of a text file say about it: UTF-8 (valid, with
// characters beyond ASCII), starting with the byte order mark, mixed (valid
// multi-byte characters among bytes that are not UTF-8), and LF line ends (LF
// and never CR). `whole`: the bytes are the whole file, else a character cut
// at their end counts as valid.
struct TextFileKind {
  bool utf8 = false;
  bool bom = false;
  bool mixed = false;
  bool lfEnds = false;
};
// The UTF-8 byte order mark that some programs put in front of a text.
inline const std::string utf8Bom = "\xEF\xBB\xBF";
TextFileKind detectTextFile(const std::string &bytes, bool whole);
// The code page 437 byte that stands for a character the set lacks (the
// shade character).
constexpr char substituteChar = char(0xB1);
// UTF-8 text to code page 437 in place: ASCII as it is, the other characters
// as their code page 437 byte (the pilcrow and the section sign as 14h and
// 15h), the rest, and bytes that are no UTF-8, as substituteChar. Returns the
// number of substitutes.
int utf8ToIbm(std::string &s);
// Code page 437 text as UTF-8, for a text file: ASCII and the control bytes as
// they are, the pilcrow and the section sign (14h, 15h) and 80h-FFh as the
// characters they show.
std::string ibmToUtf8(const std::string &s);

int lengthWithoutTrailingBlanks(const std::string &s);
// Raises error 5 when n is below the length of s.
std::string padRight(const std::string &s, int n);
std::string removeBlanks(const std::string &s);
void cleanListField(std::string &s);
std::string expandTabs(const std::string &s);
std::string compressTabs(const std::string &s);
// Raises error 5 when a field before the last does not fit its column.
std::string alignFields(const std::string &s, int width);
// The same layout for texts from files, where a field may be too long: such a
// field is followed by one blank instead of the error.
std::string layoutFields(const std::string &s, int width);
std::string onOffMark(bool flag);

std::string cutAtNul(const std::string &s);
std::string firstWord(const std::string &s);
std::string fileNamePart(const std::string &path);
std::string subAddress(const std::string &s);
// Upper-cases s in place and returns its hex digits before the first ">".
std::string hexDigitsOnly(std::string &s);
std::string hexDigitsOnly(const std::string &s);
// True for a network address: exactly 14 hexadecimal digits, optionally ">"
// and a sub-address of 1 to 4 letters or digits (either case).
bool isNetworkAddress(const std::string &s);
std::string trimRight(const std::string &s);
// The text when it has at most `width` characters, else its first 16, "..."
// and its end: a box keeps how its text starts and what it ends with (the
// question, the file's own name), and leaves out the middle of a long path.
std::string cutInTheMiddle(const std::string &s, size_t width);

// Shell sort of the first n entries of ItemList, case-insensitive (a-z only).
void sortStrings(int n);

// workDir + "TZR" + n + ".TMP".
std::string tempFileName(int n);

// Seconds since midnight of the local clock.
double secondsOfDay();
// Seconds since t (seconds since midnight), corrected across midnight.
double secondsSince(double t);
// Waits n tenths of a second (blocks in the host; never spins).
void waitTenths(int n);
