#pragma once
// What the benchmark programs share: a fresh Corvanel home in a temporary
// folder with the message file loaded, a stopwatch, sample data, and the
// result lines that bench/run.py reads ("ROW corvanel anchor", or "ROW skip
// reason" for a figure that cannot be taken here).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "frame/config.h"
#include "frame/paths.h"
#include "frame/resources.h"
#include "platform/video.h"

namespace bench {

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds that f takes.
template <typename F> double timed(F f) {
  double start = now();
  f();
  return now() - start;
}

inline void result(const char *row, double corvanel, double anchor) {
  std::printf("%s %.6g %.6g\n", row, corvanel, anchor);
  std::fflush(stdout);
}

inline void skip(const char *row, const std::string &reason) {
  std::printf("%s skip %s\n", row, reason.c_str());
  std::fflush(stdout);
}

inline bool fail(const char *program, const std::string &what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  return false;
}

// A new empty home as drive C: (its host path), with the headless screen and
// the program's paths, identity and English messages.
inline std::string startHome() {
  char tmpl[] = "/tmp/corvanel-bench-XXXXXX";
  std::string home = mkdtemp(tmpl);
  setenv("CORVANEL_HOME", home.c_str(), 1);
  videoStart(true);
  paths = Paths();
  paths.programDir = paths.workDir = "C:\\";
  paths.logFile = "C:\\TZR.LOG";
  paths.jobFile = "C:\\TZR.JOB";
  paths.idsFile = "C:\\TZR.IDS";
  paths.messageFile = "C:\\TZR-E.MSG";
  config = ConfigRecord();
  config.ownAddress = "0A0B0C12AB34CD";
  config.userName = "Bench User";
  loadResourceFile();
  return home;
}

inline void removeTree(const std::string &path) {
  std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path.c_str());
}

// Bytes of every value from a fixed seed (a binary file, so that some need escaping).
inline std::string sampleBytes(size_t n, uint32_t seed = 1) {
  std::string s(n, '\0');
  for (char &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

// Lines of mail-like text from a fixed seed: words of a small vocabulary,
// lines of 30 to 76 characters, now and then an empty line between paragraphs.
inline std::string sampleText(int lines, const char *lineEnd, uint32_t seed = 7) {
  static const char *words[] = {
      "the",    "radio",  "network",  "station", "message", "mail",   "file",   "packet",
      "send",   "today",  "tomorrow", "weather", "report",  "please", "call",   "back",
      "and",    "for",    "with",     "from",    "about",   "our",    "your",   "meeting",
      "at",     "noon",   "office",   "address", "number",  "list",   "sent",   "received",
      "is",     "was",    "will",     "be",      "on",      "in",     "of",     "to",
      "a",      "new",    "old",      "modem",   "signal",  "strong", "weak",   "north",
      "south",  "road",   "bridge",   "closed",  "open",    "again",  "thanks", "regards",
      "Monday", "Friday", "Erika",    "Hans",    "team",    "depot",  "truck",  "load"};
  const int wordCount = int(sizeof words / sizeof *words);
  std::string text;
  for (int i = 0; i < lines; i++) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 9 == 0) {
      text += lineEnd;
      continue;
    }
    size_t width = 30 + (seed >> 8) % 47;
    std::string line;
    while (line.size() < width) {
      seed = seed * 1103515245u + 12345u;
      std::string w = words[(seed >> 16) % unsigned(wordCount)];
      if (line.size() + w.size() + 1 > 76) break;
      line += (line.empty() ? "" : " ") + w;
    }
    text += line + lineEnd;
  }
  return text;
}

} // namespace bench
