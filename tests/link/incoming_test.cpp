// Reading packets from the scripted port, decoding them and filing them.
#include <algorithm>
#include <csignal>

#include "mailstore/mailproc.h"
#include "platform/input.h"
#include "tests/link/packetfix.h"

namespace {

// The last eight characters of the sender name its mailbox: 0A0B0C12AB34CD is filed in
// C:\12AB34CD.MMR.
const std::string sender = "0A0B0C12AB34CD", recipient = "0D0E0F56CD78EF";

// The 02 byte marks the start of a message and is not kept in the data. The data opens with the
// file name up to the CR, then comes the text; the 03 byte ends the message, where 01 would
// announce a further packet.
std::string examplePacket() {
  return headerAt(sender, recipient) + "\x02\\X.TXT\rHI\x03";
}

} // namespace

using IncomingTest = PacketTest;

TEST_F(IncomingTest, AWholeMessageInOnePacketIsReadFiledAndLogged) {
  port.incoming = examplePacket();
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // The status of a packet read whole is its terminator byte, so 3 here and 1 when more follows.
  EXPECT_EQ(receivePacket(), 3);
  EXPECT_EQ(receivedPacket.sender, sender);
  EXPECT_EQ(receivedPacket.recipient, recipient);
  EXPECT_EQ(receivedPacket.dateText, "31.12.93");
  EXPECT_EQ(receivedPacket.timeText, "23:59");
  EXPECT_EQ(receivedPacket.flagBytes, std::string(2, '\0'));
  EXPECT_TRUE(receivedPacket.startsMessage);
  EXPECT_EQ(receivedPacket.data, "\\X.TXT\rHI");
  EXPECT_EQ(receivedPacket.terminator, 3);
  // Level -1 means no window is open, so the box shown during reception has been taken down again.
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenText(1, 80, 1), " ");

  // The first packet has been read off the port already, so this copy is the only one
  // receiveIncoming finds. It returns 0 once the line falls silent behind it.
  port.incoming += examplePacket();
  EXPECT_EQ(receiveIncoming(), 0);
  EXPECT_TRUE(exists("C:\\12AB34CD.MMR"));
  EXPECT_NE(readDosFile("C:\\12AB34CD.MMR").find("\\X.TXT\rHI"), std::string::npos);
  // One log line for two packets read: receivePacket alone neither files nor logs, only
  // receiveIncoming does.
  EXPECT_EQ(logTexts(), std::vector<std::string>{sender + "," + recipient + ",R"});
}

TEST_F(IncomingTest, PacketShapesAndWhatTheyGive) {
  // The expected status is the terminator (1 or 3), 0 when nothing usable came, or -1 when the
  // carrier was lost. The two field texts are compared only for a positive status, so the other
  // rows leave them empty. NO CARRIER within a packet counts as a lost line only if silence
  // follows; with a terminator behind it, it stays part of the letter.
  struct Case {
    const char *what;
    std::string bytes;
    int status;
    std::string extraField, data;
  } cases[] = {
      {"more follows", headerAt(sender, recipient) + "ab\x01", 1, "", "ab"},
      {"extra field of 4 kept bytes and one skipped",
       headerAt(sender, recipient, '\x02') + "WXYZqD\x01", 1, "WXYZ", "D"},
      {"escapes stay until filing", headerAt(sender, recipient) + "\x10\x23\x03", 3, "",
       "\x10\x23"},
      {"NO CARRIER", "NO CARRIER\r\n", -1, "", ""},
      {"verbose NO CARRIER", "\r\nNO CARRIER\r\n", -1, "", ""},
      {"NO CARRIER behind noise", std::string("\0\xFF~\r\n", 5) + "NO CARRIER\r\n", -1, "", ""},
      {"NO CARRIER inside the data, then silence",
       headerAt(sender, recipient) + "\x02\\X.TXT\rHI\r\nNO CARRIER\r\n", -1, "", ""},
      {"NO CARRIER inside the sender, then silence", "0A0B\r\nNO CARRIER\r\n", -1, "", ""},
      {"NO CARRIER inside the recipient, then silence", sender + "/0D0E\r\nNO CARRIER\r\n", -1, "",
       ""},
      {"NO CARRIER as words of a letter",
       headerAt(sender, recipient) + "\x02\\X\r\nNO CARRIER\r\n\x03", 3, "",
       "\\X\r\nNO CARRIER\r\n"},
      {"stray bytes before a packet", std::string("\r\n\0\x7F", 4) + examplePacket(), 3, "",
       "\\X.TXT\rHI"},
      {"lower-case hex digits start no packet", "abcdef/0d0e\r", 0, "", ""},
      {"no CR after the time field", headerAt(sender, recipient).substr(0, 37) + "X\x02" + "D\x03",
       0, "", ""},
      {"a gap inside the packet", headerAt(sender, recipient) + "\x02partial", 0, "", ""},
      {"nothing at all", "", 0, "", ""},
  };
  for (const Case &c : cases) {
    // A new port and an empty packet for each row, so that no bytes or fields of the row before
    // can satisfy the checks.
    port = ScriptedPort{};
    port.incoming = c.bytes;
    receivedPacket = ReceivedPacket{};
    ASSERT_NE(openSerialPort(1, 4800), 0);
    EXPECT_EQ(receivePacket(), c.status) << c.what;
    if (c.status > 0) {
      EXPECT_EQ(receivedPacket.extraField, c.extraField) << c.what;
      EXPECT_EQ(receivedPacket.data, c.data) << c.what;
      EXPECT_EQ(receivedPacket.terminator, c.status) << c.what;
    }
    if (c.status == -1) {
      EXPECT_EQ(receiveByteNow(), -1) << "the modem's line is drained";
    }
    EXPECT_EQ(windows.currentLevel, -1) << c.what;
    closeSerialPort();
  }
}

// The N might begin NO CARRIER, so the byte behind it is read for comparison and not given back.
// The packet's leading 0 is lost that way, and the sender comes out as A0B0C12AB34CD.
TEST_F(IncomingTest, AnNThatIsNotNoCarrierTakesTheNextByteWithIt) {
  port.incoming = "N" + examplePacket();
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receivePacket(), 3);
  EXPECT_EQ(receivedPacket.sender, sender.substr(1));
}

TEST_F(IncomingTest, StrayBytesAndBrokenPacketsDoNotEndTheListening) {
  // The first 37 characters of the header reach just up to the CR behind the time field; an X in
  // its place breaks the packet, though its sender and recipient are sound.
  std::string broken = headerAt(sender, recipient).substr(0, 37) + "X\x02\\Y.TXT\rlost\x03";
  port.incoming = std::string("\r\n\0", 3) + broken + "\r\n" + examplePacket();
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), 0);
  EXPECT_EQ(logTexts(), std::vector<std::string>{sender + "," + recipient + ",R"});
  std::string box = readDosFile("C:\\12AB34CD.MMR");
  EXPECT_NE(box.find("\\X.TXT\rHI"), std::string::npos);
  EXPECT_EQ(box.find("lost"), std::string::npos);
}

TEST_F(IncomingTest, ALineThatNeverFallsSilentEndsTheListeningInItsTime) {
  // Noise ten bytes a second for 200 s, a packet behind half a second of it.
  port.bytesPerSecond = 10;
  // At ten bytes a second the five leading bytes take the half second and the 2000 trailing ones
  // the 200 s, so the line is never silent while the test listens.
  port.incoming = std::string(5, '\x7F') + examplePacket() + std::string(2000, '\x7F');
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // No status expected in these tests is -9, so a call that failed to set it would show.
  int status = -9;
  // The packet is read (its 55 bytes take 5.5 s), then the next listening
  // ends 45 ticks after it began.
  EXPECT_LT(secondsTaken([&] { status = receivePacket(); }), 6.0);
  EXPECT_EQ(status, 3);
  // 45 timer ticks at about 18.2 a second are some 2.5 s, just inside this bound. In that time
  // only about 25 of the 2000 noise bytes are taken.
  EXPECT_LT(secondsTaken([&] { status = receivePacket(); }), 2.6);
  EXPECT_EQ(status, 0);
  EXPECT_GT(port.incoming.size(), 1900u);
}

TEST_F(IncomingTest, TheRestOfTheModemLineIsDrainedForABoundedTime) {
  // A line that never ends after NO CARRIER: the drain stops and leaves the rest.
  port.incoming = "NO CARRIER" + std::string(5000, 'x');
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receivePacket(), -1);
  // An x still waiting shows that the drain gave up before the end of the line, whereas a short
  // modem line is drained until no byte is left.
  EXPECT_EQ(receiveByteNow(), 'x');
}

TEST_F(IncomingTest, APacketWithoutEndIsDroppedAndMemoryBounded) {
  // A megabyte without a terminator, in each field.
  std::string megabyte(1 << 20, 'x'), hexMegabyte(1 << 20, 'A');
  // The three rows overrun the data, the sender and the recipient in turn. The sender's row is
  // made of the digit A because a packet has to start with upper-case hex digits.
  for (const std::string &endless : {headerAt(sender, recipient) + "\x02" + megabyte,
                                     "0" + hexMegabyte, sender + "/" + megabyte}) {
    port = ScriptedPort{};
    port.incoming = endless;
    ASSERT_NE(openSerialPort(1, 4800), 0);
    EXPECT_EQ(receivePacket(), 0);
    for (const std::string *field :
         {&receivedPacket.sender, &receivedPacket.recipient, &receivedPacket.data})
      EXPECT_LE(field->size(), 980u);
    closeSerialPort();
  }
  // A packet whose terminator was lost, and the next one.
  port = ScriptedPort{};
  // The x bytes cannot start a packet, so the listener must pass over the whole megabyte to find
  // the intact packet behind it.
  port.incoming = headerAt(sender, recipient) + "\x02\\Y.TXT\r" + megabyte + examplePacket();
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), 0);
  // The mailbox record is the header fields and the data joined by commas: 14+1+14+1+8+1+5+1+9 =
  // 54 bytes. Its length stands in front as four bytes, lowest first, so 54 and three NULs.
  // Comparing the whole file also proves that nothing of Y.TXT was filed.
  std::string record = sender + "," + recipient + ",31.12.93,23:59,\\X.TXT\rHI";
  EXPECT_EQ(readDosFile("C:\\12AB34CD.MMR"),
            std::string(1, char(record.size())) + std::string(3, '\0') + record);
}

// A packet of a message that is dropped broken leaves a hole in it: the
// packets behind it must not make the message look whole.
TEST_F(IncomingTest, ABrokenPacketCutsTheMessageOfItsSender) {
  runFlags.batchMode = true;
  std::string first = headerAt(sender, recipient) + "\x02\\X.TXT\rone \x01";
  std::string last = headerAt(sender, recipient) + "three\x03";
  // A second sender's message runs interleaved with the first one's, to show that the cut affects
  // only the sender whose packet broke.
  std::string other = headerAt("0A0B0C99999999", recipient) + "\x02\\Z.TXT\rintact \x01";
  std::string otherLast = headerAt("0A0B0C99999999", recipient) + "whole\x03";
  struct Case {
    const char *what;
    std::string broken;
    int status;
  } cases[] = {
      {"a gap", headerAt(sender, recipient) + "tw", 0},
      {"no CR after the time field", headerAt(sender, recipient).substr(0, 37) + "Xtwo \x01", 0},
      {"NO CARRIER inside it", headerAt(sender, recipient) + "tw\r\nNO CARRIER\r\n", -1},
  };
  for (const Case &c : cases) {
    port = ScriptedPort{};
    // Files left by the row before would otherwise be taken for this row's result.
    for (const char *name : {"C:\\12AB34CD.MMR", "C:\\99999999.MMR", "C:\\X.TXT", "C:\\Z.TXT"})
      removeIfThere(name);
    ASSERT_NE(openSerialPort(1, 4800), 0);
    port.incoming = first + other + c.broken;
    EXPECT_EQ(receiveIncoming(), c.status) << c.what;
    // The closing packets come in a second listening, since the broken packet may have ended the
    // first one with -1.
    port.incoming = last + otherLast;
    EXPECT_EQ(receiveIncoming(), 0) << c.what;
    processReceivedMail();
    EXPECT_FALSE(exists("C:\\X.TXT")) << c.what << ": " << readDosFile("C:\\X.TXT");
    EXPECT_EQ(readDosFile("C:\\Z.TXT"), "intact whole") << c.what;
    closeSerialPort();
  }
}

TEST_F(IncomingTest, EscIsSeenWithinASecondWhileAPacketIsRead) {
  port.bytesPerSecond = 480; // 4800 baud
  port.incoming = headerAt(sender, recipient) + "\x02" + std::string(20000, 'x');
  ASSERT_NE(openSerialPort(1, 4800), 0);
  headlessPushKey("\x1B");
  int status = 0;
  // The packet would take over 41 s at this speed, so returning within one second means the key is
  // looked for between its bytes. At most 480 bytes can have gone by then.
  EXPECT_LT(secondsTaken([&] { status = receiveIncoming(); }), 1.0);
  EXPECT_EQ(status, stoppedByUser);
  EXPECT_GT(port.incoming.size(), 19000u); // the packet was still coming
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenText(1, 80, 1), " ");
}

// A stop request (SIGTERM, as a service is stopped) while a packet arrives
// lets that packet finish: its message stays open for the packets the next
// run receives, instead of being cut. The listening ends behind it.
TEST_F(IncomingTest, AStopRequestLetsThePacketArrivingFinish) {
  // The default action of SIGTERM ends the process, so unattended running is set up before the
  // signal is raised in the tenth read.
  hostStartUnattended();
  port.bytesPerSecond = 480; // 4800 baud: the stop comes within the first packet
  std::string first =
      headerAt(sender, recipient) + "\x02\\X.TXT\r" + std::string(400, 'x') + "\x01";
  std::string second = headerAt(sender, recipient) + "the rest\x03";
  port.incoming = first + second;
  port.onRead = [](ScriptedPort &p) {
    if (p.reads == 10) std::raise(SIGTERM);
  };
  ASSERT_NE(openSerialPort(1, 4800), 0);
  int status = receiveIncoming();
  // The request is noted and the input cleared ahead of the checks, because a failing ASSERT
  // leaves the test at once and would skip the clearing.
  bool stopped = hostEndRequested() == EndRequest::Stop;
  headlessClearInput();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(status, stoppedByUser);
  EXPECT_GT(port.incoming.size(), second.size() / 2); // the second one not read
  ASSERT_TRUE(exists("C:\\12AB34CD.MMR"));
  // Four NULs are a record length of 0, the mark of an open record that runs to the end of the
  // file. The 01 terminator left it open for the packets still to come.
  EXPECT_EQ(readDosFile("C:\\12AB34CD.MMR"), std::string(4, '\0') + sender + "," + recipient +
                                                 ",31.12.93,23:59,\\X.TXT\r" +
                                                 std::string(400, 'x'));
}

// Listening to a silent line sleeps through the period: it wakes for a byte
// or a key, and for nothing else; a key typed meanwhile is seen at once.
TEST_F(IncomingTest, ListeningToASilentLineWakesOnlyForAByteOrAKey) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), 0);
  EXPECT_LE(port.reads, 3) << "the silent period was looked at " << port.reads << " times";
  static long readsUntilKey;
  // The next read is the first of the second listening, so the key arrives while the line is being
  // waited on.
  readsUntilKey = port.reads + 1;
  port.onRead = [](ScriptedPort &p) {
    if (p.reads == readsUntilKey) headlessPushKey("\x1B");
  };
  int status = 0;
  EXPECT_LT(secondsTaken([&] { status = receiveIncoming(); }), 0.1);
  EXPECT_EQ(status, stoppedByUser);
}

TEST_F(IncomingTest, SenderAndRecipientCannotForgeALogLineOrAField) {
  runFlags.batchMode = true;
  // The sender holds a complete made-up log line between two line breaks, and still ends in eight
  // valid digits so that it can be filed.
  std::string forged = "0\r\n31.12.93,23:59:59,0A0B0C12AB34CD,X,S 1234\r\n12AB34CD";
  port.incoming = headerAt(forged, recipient + ",Y\n\x7F") + "\x02\\X.TXT\rHI\x03";
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), 0);
  std::string log = readDosFile("C:\\TZR.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  // Four commas separate the five fields date, time, sender, recipient and R. Each comma or
  // control character inside a field is logged as one question mark, so a CR LF gives two.
  EXPECT_EQ(std::count(log.begin(), log.end(), ','), 4) << log;
  EXPECT_NE(log.find(",0??31.12.93?23:59:59?0A0B0C12AB34CD?X?S 1234??12AB34CD," + recipient +
                     "?Y??,R\r\n"),
            std::string::npos)
      << log;
  // A CR in the sender does not cut the header line of the mailbox record:
  // the message is written out.
  removeIfThere("C:\\12AB34CD.MMR");
  // This sender ends in the same eight digits and so goes to the same mailbox, which is why the
  // earlier one was removed first.
  port.incoming = headerAt("0\r12AB34CD", recipient) + "\x02\\X.TXT\rHI\x03";
  EXPECT_EQ(receiveIncoming(), 0);
  processReceivedMail();
  EXPECT_EQ(readDosFile("C:\\X.TXT"), "HI");
}

TEST_F(IncomingTest, EscapesAreDecoded) {
  // The byte behind a 10 byte is lowered by 20 hex: 23 becomes 03, 30 becomes 10. A 10 at the very
  // end stays as it is, and a decoded 10 does not start another escape, so 10 30 23 gives 10 23.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\x10\x23", "\x03"},         {"AB\x10", "AB\x10"},       {"\x10\x30\x10\x21", "\x10\x01"},
      {"\x10\x30\x23", "\x10\x23"}, {"plain\r\n", "plain\r\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(decodeEscapes(c.in), c.out);
}

TEST_F(IncomingTest, PacketsOfUnfileableSendersAreDropped) {
  // One sender has only seven characters, too few for a mailbox name; the other has a hyphen among
  // its last eight.
  std::string shortSender = "0C12AB3";
  std::string badSender = "0A0B0C12AB-4CD";
  port.incoming = headerAt(shortSender, recipient) + "\x02\\X.TXT\rHI\x03" +
                  headerAt(badSender, recipient) + "\x02\\X.TXT\rHI\x03" + examplePacket();
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), 0);
  EXPECT_EQ(receivedPacket.sender, sender); // all three were read
  EXPECT_EQ(logTexts(), std::vector<std::string>{sender + "," + recipient + ",R"});
  EXPECT_FALSE(exists("C:\\0C12AB3.MMR"));
}

TEST_F(IncomingTest, TraceHoldsEveryByteRead) {
  runFlags.traceReceived = true;
  traceHandle = dosOpen(paths.traceFile, DosMode::Append);
  // The stray x, the packet's control bytes and the modem's line are all expected in the trace,
  // though none of them reaches the mailbox as text.
  std::string bytes = "x" + examplePacket() + "NO CARRIER\r\n";
  port.incoming = bytes;
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(receiveIncoming(), -1);
  dosClose(traceHandle);
  // The handle is shared by the whole program, so it is set back to 0 once closed; a stale number
  // could later refer to another file.
  traceHandle = 0;
  EXPECT_EQ(readDosFile(paths.traceFile), bytes);
}
