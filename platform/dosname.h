#pragma once
// DOS 8.3 names without the host: checking and upper-casing one path
// component, the view of a host directory entry, device names, folding a path
// text onto a current directory, and "*"/"?" masks in the 11-character form
// DOS compares (8 name and 3 extension characters, blank-padded).
#include <map>
#include <string>
#include <utility>
#include <vector>

// True when a DOS name may hold the character: letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool dosNameCharacter(char c);
// The component in upper-case 8.3 form ("NAME." becomes "NAME"), or empty when
// the 8.3 view cannot hold it.
std::string dosComponent(const std::string &text);
// The DOS name of a host directory entry, or empty when it is no valid 8.3 name
// (dot-files, a trailing dot, forbidden or non-ASCII characters, too long).
std::string dosNameOfHost(const std::string &hostName);
// The DOS view of a host directory's entries, DOS name -> host name. A name
// the 8.3 view holds is its own DOS name (of host names differing only in
// case, the smallest); every other entry but the dot-files (a device name
// too) gets an alias: up
// to six characters of its name, "~" and the smallest free number, and three
// of its extension (EINSEH~1.TXT). Numbers go by the byte order of the host
// names, so the same directory content always gives the same aliases. The
// aliases in `kept` (given out before) stay with their host names while those
// exist and no real name takes them, so a name in use never moves to another
// file when the directory changes.
std::map<std::string, std::string>
dosDirectoryNames(std::vector<std::string> hostNames,
                  const std::map<std::string, std::string> &kept = {});
// True when the component (any extension) names a DOS device.
bool dosIsDeviceComponent(const std::string &component);

// The upper-case drive letter of c, or 0 when c is no letter.
char dosDriveLetter(char c);
// Splits "X:rest" into the upper-case drive letter and the rest; without a
// drive, the current one. Throws 64 when the drive is not a letter.
std::pair<char, std::string> dosSplitDrive(const std::string &text, char currentDrive);
// Folds the components of a path text ("\" or "/" separated) onto base, which
// is dropped when the text starts at the root; "." is skipped and ".." never
// climbs above the root. Throws 64 for a component the 8.3 view cannot hold.
std::vector<std::string> dosFoldPath(const std::string &rest, std::vector<std::string> base);

// The 11-character form of a mask ("*.*", "A?C.T*", "*.", "." ...), or empty
// when it is no valid mask. A mask without a dot that holds "*" matches any
// extension; one without "*" only names without an extension.
std::string dosMaskForm(const std::string &mask);
// True when the DOS name (or "." / "..") matches the mask form.
bool dosMaskMatches(const std::string &form, const std::string &name);
