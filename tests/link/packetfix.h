#pragma once
// A fixture for the packet code and the transfer run: the link fixture plus
// the program's files in C:\, the message texts the link shows, a fixed
// clock, and helpers to build packets as the network delivers them.
#include <string>

#include "link/incoming.h"
#include "link/outgoing.h"
#include "tests/link/linkfix.h"
#include "tests/support/files.h"

class PacketTest : public LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    paths.programDir = "C:\\";
    paths.jobFile = "C:\\TZR.JOB";
    paths.logFile = "C:\\TZR.LOG";
    paths.traceFile = "C:\\TZR.RXD";
    for (int k : {4, 14, 46, 47, 48, 60, 64, 65, 102, 103})
      messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    hostClockSet({1993, 12, 31, 23, 59, 10});
    receivedPacket = ReceivedPacket{};
    for (const char *f : {"C:\\TZR.JOB", "C:\\TZR.LOG", "C:\\TZR.RXD", "C:\\A.TXT", "C:\\B.TXT",
                          "C:\\12AB34CD.MMR", "C:\\56CD78EF.MMR", "C:\\X.TXT"})
      removeIfThere(f);
  }
  void TearDown() override {
    if (traceHandle > 0) dosClose(traceHandle);
    traceHandle = 0;
    LinkTest::TearDown();
  }

  static bool exists(const std::string &name) {
    DosSearch search;
    DosEntry entry;
    return dosFindFirst(name, 0, search, entry);
  }
  static void removeIfThere(const std::string &name) {
    if (exists(name)) dosDelete(name);
  }
  // The log's lines without their date and time stamp ("DD.MM.YY,hh:mm:ss,").
  static std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    if (!exists("C:\\TZR.LOG")) return texts;
    std::string all = readDosFile("C:\\TZR.LOG");
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find("\r\n", start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      texts.push_back(line.size() > 18 ? line.substr(18) : line);
      start = end + 2;
    }
    return texts;
  }
};

// The header of the fixture's clock (31.12.93 23:59) from own to destination.
inline std::string headerAt(const std::string &from, const std::string &to, char flags = '\0') {
  return from + "/" + to + "\r" + std::string(1, flags) + std::string(1, '\0') +
         "\x12\x31\x93\x23\x59\r";
}
