#pragma once
// A fixture for the mail store: a fresh program directory per test (so no
// test sees another's mailbox files), message texts that show their numbers,
// and helpers that build packets and mailbox records byte by byte.
#include <cstdint>
#include <string>

#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/incoming.h"
#include "platform/dosfs.h"
#include "platform/input.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "ui/dirsvc.h"

// The 4-byte little-endian length field of a mailbox record.
inline std::string lengthField(int32_t n) {
  uint32_t v = uint32_t(n);
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A complete record: the length field and the data.
inline std::string record(const std::string &data) {
  return lengthField(int32_t(data.size())) + data;
}

// The data of a message as the sender files it: header line, "\" file field, CR, body.
inline std::string message(const std::string &sender, const std::string &fileField,
                           const std::string &body) {
  return sender + ",0D0E0F56CD78EF,31.12.93,23:59," + fileField + "\r" + body;
}

inline ReceivedPacket packet(const std::string &data, bool startsMessage,
                             const std::string &sender = "0A0B0C12AB34CD") {
  ReceivedPacket p;
  p.sender = sender;
  p.recipient = "0D0E0F56CD78EF";
  p.dateText = "31.12.93";
  p.timeText = "23:59";
  p.data = data;
  p.startsMessage = startsMessage;
  return p;
}

class MailTest : public ScreenTest {
protected:
  std::string dir; // the program directory of this test, "C:\Mn\"

  void SetUp() override {
    ScreenTest::SetUp();
    static int serial = 0;
    dir = "C:\\M" + std::to_string(++serial);
    dosMakeDir(dir);
    dir += "\\";
    paths.programDir = dir;
    paths.workDir = dir;
    paths.jobFile = dir + "TZR.JOB";
    paths.logFile = dir + "TZR.LOG";
    paths.idsFile = dir + "TZR.IDS";
    runFlags = RunFlags{};
    config = ConfigRecord{};
    textBuffer = TextBuffer{};
    for (int k = 1; k <= messageCount; k++)
      messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
  }
  void TearDown() override { headlessClearInput(); }

  std::string file(const std::string &name) { return readDosFile(dir + name); }
  bool exists(const std::string &name) { return fileExists(dir + name); }
};
