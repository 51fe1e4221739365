#pragma once
// The user's settings, identity and gateway state: the record kept in TZR.CFG
// (122 bytes; frame/configfile.h reads and writes it). Defaults are the values
// in force before a record is read. Flags are bool here; the file holds them
// as 16-bit -1 / 0.
#include <cstdint>
#include <string>

struct ConfigRecord {
  bool searchIgnoresCase = true;
  bool formFeedAfterPrint = false;
  bool tabsOnSave = true;
  uint8_t printMargin = 5;
  uint8_t comPort = 0; // 1-4; 0 = gateway directory, no modem
  bool soundOn = true;
  bool ansiCharset = true;
  std::string printerDevice = "LPT1";   // at most 12
  std::string defaultExtension = "TXT"; // at most 3
  std::string textDirectory;            // at most 32; start-up sets workDir
  uint8_t textRows = 24;                // screen lines - 1
  uint8_t reserved = 0;                 // byte 78, kept as read
  std::string userName;                 // at most 20
  std::string ownAddress;               // at most 20: 14 hex digits [+ ">" profile]
  int32_t newestFileTime = 0;           // DOS packed date << 16 | time
};

inline ConfigRecord config;
// Not in the record: insertMode lives in the text buffer.
inline bool configDirty = false;   // the record must be written at quit
inline int32_t newestFileSeen = 0; // newest gateway file time of this run
