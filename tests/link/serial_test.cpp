// The serial driver against the scripted port: opening, the ring, the tick
// waits, sending with CTS and the modem lines.
#include "frame/errors.h"
#include "tests/link/linkfix.h"

using SerialTest = LinkTest;

TEST_F(SerialTest, OpenFailuresGiveZeroAndLeaveNoPortOpen) {
  struct Case {
    int port;
    long baud;
    bool present;
  } cases[] = {
      {0, 4800, true},  // below COM1
      {5, 4800, true},  // above COM4
      {1, 7000, true},  // 115 200 / 7000 leaves a remainder
      {1, 0, true},     // no rate at all
      {1, 4800, false}, // device missing or busy
  };
  for (const Case &c : cases) {
    port.present = c.present;
    EXPECT_EQ(openSerialPort(c.port, c.baud), 0) << c.port << " " << c.baud;
    EXPECT_EQ(serialDriver.portBase, 0);
    EXPECT_FALSE(port.isOpen);
  }
}

TEST_F(SerialTest, OpenGivesTheBaseAddressAndRaisesTheLines) {
  const int bases[] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int n = 1; n <= 4; n++) {
    closeSerialHook = nullptr;
    EXPECT_EQ(openSerialPort(n, 4800), bases[n]);
    EXPECT_EQ(port.openedPort, n);
    EXPECT_EQ(port.openedBaud, 4800);
    EXPECT_EQ(readModemControl(), 0x0B); // DTR, RTS, OUT2
    EXPECT_EQ(port.controls.back() & 3, 3);
    EXPECT_EQ(closeSerialHook, &closeSerialPort); // the error handler can close it
    closeSerialPort();
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(port.controls.back(), 0);         // lines dropped on close
    EXPECT_EQ(serialDriver.portBase, bases[n]); // kept, as the PC driver does
  }
}

TEST_F(SerialTest, RingYields2047BytesInOrder) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string sent;
  for (int i = 0; i < 2047; i++) sent += char(i * 7 % 256);
  port.incoming = sent;
  std::string got;
  for (int b; (b = receiveByteNow()) >= 0;) got += char(b);
  EXPECT_EQ(got, sent);
}

TEST_F(SerialTest, FullRingKeepsItsBytesAndLaterOnesComeAfterThem) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string sent;
  for (int i = 0; i < 5000; i++) sent += char(i % 251);
  port.incoming = sent;
  // The first read fills the ring to its 2047 bytes; the rest waits in the host.
  ASSERT_EQ(receiveByteNow(), 0);
  EXPECT_EQ(port.incoming.size(), 5000u - 2047);
  std::string got(1, '\0');
  for (int b; (b = receiveByteWithin(1)) >= 0;) got += char(b);
  EXPECT_EQ(got, sent);
}

// Data runs are taken up to the first SOH, STX or ETX (or the stop byte
// given), across the ring's end, within the limit; the byte that ends the
// run stays for the next read.
TEST_F(SerialTest, DataRunsStopAtControlBytesAcrossTheRingsEnd) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  port.incoming = std::string(2000, 'x');
  for (int i = 0; i < 2000; i++) ASSERT_EQ(receiveByteNow(), 'x'); // head and tail near the end
  struct Case {
    std::string incoming;
    size_t limit;
    int stop;
    std::string run;
    int next;
  } cases[] = {
      {std::string(80, 'a') + "\x01rest", 1000, -1, std::string(80, 'a'), 0x01},
      {"\x02", 1000, -1, "", 0x02},
      {"b\x10\x23"
       "c\x03",
       1000, -1,
       "b\x10\x23"
       "c",
       0x03},
      {std::string(60, 'd'), 50, -1, std::string(50, 'd'), 'd'},
      {"", 1000, -1, "", -1},
      {std::string(70, 'e') + "/f", 1000, '/', std::string(70, 'e'), '/'},
      {"g\x01\x03h\ri", 1000, '\r', "g\x01\x03h", '\r'},
      {"jk/", 1, '/', "j", 'k'},
      {"lm", 1000, '/', "lm", -1},
  };
  for (const Case &c : cases) {
    while (receiveByteNow() >= 0) {
    }
    port.incoming = c.incoming;
    std::string got = "<";
    EXPECT_EQ(receiveDataNow(got, c.limit, c.stop), c.run.size());
    EXPECT_EQ(got, "<" + c.run);
    EXPECT_EQ(receiveByteNow(), c.next);
  }
}

TEST_F(SerialTest, ReceiveWithZeroTicksDoesNotWait) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  uint16_t start = tickCount();
  EXPECT_EQ(receiveByteWithin(0), -1);
  EXPECT_EQ(ticksSince(start), 0);
  port.incoming = "\xFF";
  EXPECT_EQ(receiveByteWithin(0), 255);
  EXPECT_EQ(receiveByteNow(), -1);
}

TEST_F(SerialTest, ReceiveWaitsItsTicksBlockingInTheHost) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  uint16_t start = tickCount();
  EXPECT_EQ(receiveByteWithin(45), -1);
  EXPECT_GE(ticksSince(start), 45);
  EXPECT_LE(ticksSince(start), 46);
  EXPECT_LT(port.reads, 10); // a handful of host waits, not a polling loop
}

TEST_F(SerialTest, WaitAcrossTheTickWrapEndsOnTime) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // Move the counter to three ticks before it wraps to 0000h.
  int toWrap = 0x10000 - tickCount() - 3;
  hostClockAdvance((toWrap + 0.5) / 18.2);
  uint16_t start = tickCount();
  ASSERT_GE(start, 0xFFFB);
  EXPECT_EQ(receiveByteWithin(10), -1);
  EXPECT_LT(tickCount(), start); // the counter wrapped during the wait
  EXPECT_GE(ticksSince(start), 10);
  EXPECT_LE(ticksSince(start), 11);
}

TEST_F(SerialTest, SendWritesEveryByteInOrder) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string bytes = std::string("AT\r\x00\xFF\x10", 6);
  EXPECT_EQ(sendBytes(bytes, 18), 0);
  EXPECT_EQ(port.written, bytes);
}

TEST_F(SerialTest, EmptySendSucceedsWithoutTouchingThePort) {
  EXPECT_EQ(sendBytes("", 18), 0); // even with no port open
  ASSERT_NE(openSerialPort(1, 4800), 0);
  port.status = 0;
  EXPECT_EQ(sendBytes("", 18), 0);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialTest, SendWithoutAPortFails) {
  EXPECT_EQ(sendBytes("X", 18), -1);
  ASSERT_NE(openSerialPort(1, 4800), 0);
  closeSerialPort();
  EXPECT_EQ(sendBytes("X", 18), -1);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialTest, SendWithCtsOffFailsAfterItsTimeOut) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  port.status = dcdBit; // carrier, but no CTS
  uint16_t start = tickCount();
  EXPECT_EQ(sendBytes("ATI7\r", 36), -1);
  EXPECT_GE(ticksSince(start), 36); // the time-out of the first byte only
  EXPECT_LE(ticksSince(start), 38);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialTest, SendWithIgnoredModemLinesDoesNotWaitForCts) {
  // /C: a 3-wire cable or a device server reports CTS off for good.
  runFlags.ignoreModemLines = true;
  ASSERT_NE(openSerialPort(1, 4800), 0);
  port.status = 0;
  uint16_t start = tickCount();
  EXPECT_EQ(sendBytes("ATI7\r", 36), 0);
  EXPECT_EQ(port.written, "ATI7\r");
  EXPECT_LE(ticksSince(start), 1);
  // A device that takes nothing still ends the send after its time-out.
  port.writable = false;
  EXPECT_EQ(sendBytes("X", 18), -1);
  EXPECT_GE(ticksSince(start), 18);
}

TEST_F(SerialTest, TimeOutCountsForEachByteAfresh) {
  // CTS drops after the second byte and comes back some ticks later: within
  // the 36 ticks of one byte the string still goes out; later, the send fails
  // and the two bytes already sent stay sent.
  struct Case {
    int ctsBackAfter;
    int result;
    std::string written;
  } cases[] = {{20, 0, "ABCD"}, {40, -1, "AB"}};
  for (const Case &c : cases) {
    ASSERT_NE(openSerialPort(1, 4800), 0);
    port.written.clear();
    port.status = ctsBit | dcdBit;
    uint16_t dropAt = 0;
    port.onWrite = [&](ScriptedPort &p) {
      if (p.written.size() == 2) {
        p.status = dcdBit;
        dropAt = tickCount();
      }
    };
    port.onStatus = [&](ScriptedPort &p) {
      if (!(p.status & ctsBit) && ticksSince(dropAt) >= c.ctsBackAfter) p.status |= ctsBit;
    };
    uint16_t start = tickCount();
    EXPECT_EQ(sendBytes("ABCD", 36), c.result) << c.ctsBackAfter;
    EXPECT_EQ(port.written, c.written);
    EXPECT_GE(ticksSince(start), std::min(c.ctsBackAfter, 36));
    closeSerialPort();
  }
}

TEST_F(SerialTest, DeviceThatTakesNothingFailsAfterTheTimeOut) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  port.writable = false; // CTS on, but the device's buffer never empties
  uint16_t start = tickCount();
  EXPECT_EQ(sendBytes("X", 18), -1);
  EXPECT_GE(ticksSince(start), 18);
  EXPECT_LE(ticksSince(start), 20);
}

TEST_F(SerialTest, SendToAPortThatWentAwayFailsAtOnce) {
  // A modem unplugged in the middle of a string: the rest is not waited for
  // (the lines of a gone device read off, with /C its writes take nothing).
  for (bool ignoreLines : {false, true}) {
    runFlags.ignoreModemLines = ignoreLines;
    ASSERT_NE(openSerialPort(1, 4800), 0);
    port.written.clear();
    port.onWrite = [](ScriptedPort &p) {
      if (p.written.size() == 2) p.present = false;
    };
    uint16_t start = tickCount();
    EXPECT_EQ(sendBytes("ABCD", 180), -1) << ignoreLines;
    EXPECT_EQ(port.written, "AB");
    EXPECT_LE(ticksSince(start), 1) << ignoreLines;
    closeSerialPort();
    port.present = true;
    port.onWrite = nullptr;
  }
}

TEST_F(SerialTest, ModemLinesFollowThePort) {
  EXPECT_EQ(readModemStatus(), 0); // no port open
  ASSERT_NE(openSerialPort(2, 4800), 0);
  port.status = ctsBit;
  EXPECT_EQ(readModemStatus(), ctsBit);
  port.status = ctsBit | dcdBit;
  EXPECT_EQ(readModemStatus(), ctsBit | dcdBit);
  writeModemControl(0x0A); // DTR off
  EXPECT_EQ(readModemControl(), 0x0A);
  EXPECT_EQ(port.controls.back(), 0x0A);
  closeSerialPort();
  EXPECT_EQ(readModemStatus(), 0);
}
