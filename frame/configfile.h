#pragma once
// TZR.CFG: the 122-byte configuration record with its XOR check byte.
#include <string>

// Reads paths.configFile when it exists; a damaged record stops the program
// with the file name, ": " and message 62.
void readConfig();
// Writes the record when configDirty is set: a new file beside the old one is
// renamed over it, so a failed write never leaves a damaged record.
void writeConfig();
// The record's 122 bytes for the current settings (raises 5 for a text too
// long for its field), and the parse of a record (false when the check fails).
std::string buildConfigRecord();
bool parseConfigRecord(const std::string &bytes);
