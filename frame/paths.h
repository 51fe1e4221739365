#pragma once
// Paths, file names and run flags fixed at start-up, and the name of the file
// most recently opened or looked up (the error handler names it).
#include <string>

struct Paths {
  std::string programDir;  // "C:\" on the host
  std::string profileName; // TZR profile, 1-4 characters, or empty
  std::string workDir;     // ends with "\"
  std::string messageFile, helpFile;
  std::string configFile, jobFile, logFile, idsFile;
  std::string numberListFile, programsFile, traceFile;
  std::string mailboxExtension = "MMR";
  bool gatewayMode = false; // TZR named a VEXA gateway directory
};

struct RunFlags {
  bool batchMode = false;        // /B, /O
  bool ignoreModemLines = false; // /C
  bool monochrome = false;       // /M or a terminal without colours
  bool stayOnline = false;       // /O, or the on-line command for one run
  bool traceReceived = false;    // /T
  bool startupDone = false;
  bool reportLines = false; // set by main: unattended, nobody at the screen, box texts to stderr
};

inline Paths paths;
inline RunFlags runFlags;
// Set before every open or check of a file.
inline std::string lastFileName;

// Characters a profile name may not hold: blank * + , / ; < = > ? | and ".
inline const std::string invalidNameChars = " *+,/;<=>?|\"";

inline const std::string versionText = "1.10";
inline const std::string productName = "Corvanel";
