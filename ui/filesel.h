#pragma once
// The file selector: a typed name, or a mask listing files and [directories].
#include <string>

// Width of the file-name fields: a name the program proposes must fit it.
constexpr int fileNameWidth = 30;

// A file name, or empty when cancelled or nothing matched.
std::string selectFile(const std::string &prompt, const std::string &value);
// The name to save under, or empty (cancelled or wildcards).
std::string askSaveName(const std::string &prompt, const std::string &value);
