#pragma once
// String, character-set and timing utilities. Texts are byte strings in code
// page 437; "in place" routines change the caller's string.
#include <string>

void upperCaseInPlace(std::string &s);
void ansiToIbm(std::string &s);
void ibmToAnsi(std::string &s);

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
