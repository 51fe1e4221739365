// The AT command exchange, the modem check, the hang-up and the modem
// information box against a scripted modem.
#include "tests/link/linkfix.h"

namespace {

// One-byte strings rather than chars, so that repeat() and + can build a bar from them. In the DOS
// code page they are the solid block and the light shade.
const std::string full = "\xDB", light = "\xB0";

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

} // namespace

using ModemTest = LinkTest;

// resultNone stands for an exchange that ended without a recognised final line, whatever else
// arrived. Lines that did end in CR are still kept, so the test compares both the result and the
// lines. At most ten are stored: an OK in tenth place counts, one in eleventh is not seen.
TEST_F(ModemTest, AnswersAreSplitAtCrAndClassified) {
  struct Case {
    const char *what;
    std::string answer;
    ModemResult result;
    std::vector<std::string> lines;
  } cases[] = {
      {"echo, identity, OK", "ATI7\r\n12AB34CD\r\nOK\r\n", resultOk, {"ATI7", "12AB34CD", "OK"}},
      {"blank lines are not counted", "\r\n\r\n96\r\n\r\nOK\r\n", resultOk, {"96", "OK"}},
      {"ERROR", "ERROR\r\n", resultError, {"ERROR"}},
      {"CONNECT", "\r\nCONNECT\r\n", resultConnect, {"CONNECT"}},
      {"NO CARRIER", "NO CARRIER\r\n", resultNoCarrier, {"NO CARRIER"}},
      {"CONNECT 4800 is no final line", "CONNECT 4800\r\n", resultNone, {"CONNECT 4800"}},
      {"case counts", "ok\r\n", resultNone, {"ok"}},
      {"control bytes are dropped", "O\x01K\n\r", resultOk, {"OK"}},
      {"DEL is text", "OK\x7F\r", resultNone, {"OK\x7F"}},
      {"nothing after the final line is read", "OK\r\nERROR\r\n", resultOk, {"OK"}},
      {"a line without its CR", "OK", resultNone, {}},
      {"ten lines, OK as the tenth",
       repeat("L\r\n", 9) + "OK\r\n",
       resultOk,
       {"L", "L", "L", "L", "L", "L", "L", "L", "L", "OK"}},
      {"OK as the eleventh is a time-out", repeat("L\r\n", 10) + "OK\r\n", resultNone,
       std::vector<std::string>(10, "L")},
  };
  for (const Case &c : cases) {
    ASSERT_NE(openSerialPort(1, 4800), 0);
    // The table is keyed by the whole command with its AT prefix, while modemCommand() is given
    // the part after it.
    modemScript.answers["ATS44?"] = {c.answer};
    EXPECT_EQ(modemCommand("S44?"), c.result) << c.what;
    // Only the first responseCount entries belong to this answer, so the comparison stops there.
    std::vector<std::string> lines(modem.responseLines.begin(),
                                   modem.responseLines.begin() + modem.responseCount);
    EXPECT_EQ(lines, c.lines) << c.what;
    closeSerialPort();
  }
}

TEST_F(ModemTest, SendsTheCommandAndIgnoresWhatCameBefore) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // The script has no answer for S50?, so this OK is the only one that could be read. If it were
  // taken for the answer, the result would be resultOk with one line.
  port.incoming = "OK\r\n"; // a stale answer waiting in the port
  EXPECT_EQ(modemCommand("S50?"), resultNone);
  EXPECT_EQ(port.written, "ATS50?\r");
  EXPECT_EQ(modem.responseCount, 0);
}

// Neither endless input nor unprintable bytes may prolong an exchange or hide a later final line:
// the OK behind 6000 characters must still be recognised.
TEST_F(ModemTest, GarbageAndFloodsEndInTimeWithTheDefinedResult) {
  struct Case {
    const char *what;
    std::string answer;
    ModemResult result;
  } cases[] = {
      {"binary garbage", std::string("\x00\xFF\x1B[2J\x80\x90", 8) + "\r\n\x01\x02", resultNone},
      {"an endless line without CR", std::string(100000, 'A'), resultNone},
      {"a flood larger than the ring, then OK", std::string(6000, 'x') + "\rOK\r", resultOk},
  };
  for (const Case &c : cases) {
    ASSERT_NE(openSerialPort(1, 4800), 0);
    modemScript.answers["ATI7"] = {c.answer};
    double taken = secondsTaken([&] { EXPECT_EQ(modemCommand("I7"), c.result) << c.what; });
    // The bound is the 0.3 second that each exchange adds, plus a time-out of one second, plus 0.1
    // to spare.
    EXPECT_LE(taken, 1.4) << c.what;
    closeSerialPort();
  }
}

TEST_F(ModemTest, ExchangeRunsForTheTimeOutInForce) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  for (double timeout : {1.0, 2.0, 10.0}) {
    modem.commandTimeout = timeout;
    double taken = secondsTaken([] { EXPECT_EQ(modemCommand("C1"), resultNone); });
    EXPECT_NEAR(taken, 0.3 + timeout, 0.06) << timeout;
  }
  // The setting stays for the next exchange.
  double taken = secondsTaken([] { modemCommand("C1"); });
  EXPECT_NEAR(taken, 10.3, 0.06);
}

TEST_F(ModemTest, EscAndCode26AbortOtherKeysAreLost) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // No answer is scripted yet, so without the key these exchanges would run out and give
  // resultNone. The answer is added only afterwards, for the key that must not abort.
  for (char key : {char(27), RightClick}) {
    headlessPushKey(std::string(1, key));
    EXPECT_EQ(modemCommand("S44?"), resultAborted);
  }
  modemScript.answers["ATS44?"] = {"50\r\nOK\r\n"};
  headlessPushExtended(59); // F1
  EXPECT_EQ(modemCommand("S44?"), resultOk);
  // Fetches anything still waiting, so that an empty buffer shows the F1 is really gone and not
  // merely unread.
  pollInput();
  EXPECT_TRUE(input.KeyBuffer.empty()); // consumed by the exchange
}

TEST_F(ModemTest, HangUpDropsDtrFor1Point2Seconds) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // Forgets what opening the port wrote, leaving only the writes of hangUp(). The two values
  // expected below differ in bit 0 alone, which is DTR: 0x0A has it off, 0x0B on.
  port.controls.clear();
  double taken = secondsTaken([] { hangUp(); });
  EXPECT_NEAR(taken, 1.2, 0.06);
  EXPECT_EQ(port.controls, (std::vector<uint8_t>{0x0A, 0x0B}));
  EXPECT_EQ(readModemControl(), 0x0B);
}

// The identity is compared with the last eight digits of the own address: 0A0B0C12AB34CD needs
// 12AB34CD. ERROR to I7 leads to I8 and to another setup entry. A failed try is followed by a
// hang-up and one more try, and the message depends on what came back: a different identity,
// something unusable, or nothing.
TEST_F(ModemTest, CheckModemPaths) {
  const std::string match = "ATI7\r\n12AB34CD\r\nOK\r\n";
  struct Case {
    const char *what;
    std::string ownAddress;
    // Answers are used up in order and the last one repeats. "ERROR to both" lists one ERROR for
    // each command, yet expects ATI8 to be asked again on the second try.
    std::vector<std::string> toI7, toI8;
    std::string message;
    std::string setupEntry;
    std::vector<std::string> commands;
  } cases[] = {
      {"identity matches", "0A0B0C12AB34CD", {match}, {}, "", "S69=97", {"", "ATI7"}},
      {"only the digits before > count",
       "0A0B0C12AB34CD>AB",
       {match},
       {},
       "",
       "S69=97",
       {"", "ATI7"}},
      {"the own address is upper-cased", "0a0b0c12ab34cd", {match}, {}, "", "S69=97", {"", "ATI7"}},
      {"the first 8-character line is the identity",
       "0A0B0C12AB34CD",
       {"ATI7\r\nRADIO-MODEM 2\r\n12AB34CD\r\nOK\r\n"},
       {},
       "",
       "S69=97",
       {"", "ATI7"}},
      {"an identity in lower case differs",
       "0A0B0C12AB34CD",
       {"ATI7\r\n12ab34cd\r\nOK\r\n"},
       {},
       "<3>",
       "S69=97",
       {"", "ATI7", "", "ATI7"}},
      {"ERROR to I7, the identity from I8",
       "0A0B0C12AB34CD",
       {"ERROR\r\n"},
       {"ATI8\r\n12AB34CD\r\nOK\r\n"},
       "",
       "S69=11",
       {"", "ATI7", "ATI8"}},
      // Nothing answered at all: not "an error", but no answer on the port.
      {"no answer twice", "0A0B0C12AB34CD", {}, {}, "<111>1", "S69=97", {"", "ATI7", "", "ATI7"}},
      {"an echo without a final line is an answer",
       "0A0B0C12AB34CD",
       {"ATI7\r\n"},
       {},
       "<59>",
       "S69=97",
       {"", "ATI7", "", "ATI7"}},
      // Bytes that never make a line (the wrong speed, a flood, an answer cut
      // short) are no valid answer, but not silence either.
      {"garbage twice",
       "0A0B0C12AB34CD",
       {"\x01\xFFgar\x13"
        "bage"},
       {},
       "<59>",
       "S69=97",
       {"", "ATI7", "", "ATI7"}},
      {"half a line twice",
       "0A0B0C12AB34CD",
       {"\r\n12AB"},
       {},
       "<59>",
       "S69=97",
       {"", "ATI7", "", "ATI7"}},
      {"garbage first, the identity on the second try",
       "0A0B0C12AB34CD",
       {"\x01\xFFgarbage", match},
       {},
       "",
       "S69=97",
       {"", "ATI7", "", "ATI7"}},
      {"ERROR to both",
       "0A0B0C12AB34CD",
       {"ERROR\r\n"},
       {"ERROR\r\n"},
       "<59>",
       "S69=11",
       {"", "ATI7", "ATI8", "", "ATI7", "ATI8"}},
  };
  for (const Case &c : cases) {
    port = ScriptedPort{};
    modemScript = ScriptedModem{};
    // The fresh port has lost the connection made in SetUp, so the modem must be attached again
    // after both objects are replaced.
    modemScript.attach(port);
    modemScript.answers["ATI7"] = c.toI7;
    modemScript.answers["ATI8"] = c.toI8;
    config.ownAddress = c.ownAddress;
    // Emptied so that the entry found afterwards was written by this case and not left by the one
    // before.
    ModemSetupList[0].clear();
    modem.commandTimeout = 10.0; // the check sets its own
    EXPECT_EQ(checkModem(), c.message) << c.what;
    // After success the port stays open for the caller; after a failure the check has closed it
    // itself.
    EXPECT_EQ(port.isOpen, c.message.empty()) << c.what;
    EXPECT_EQ(ModemSetupList[0], c.setupEntry) << c.what;
    EXPECT_EQ(modemScript.commands, c.commands) << c.what;
    EXPECT_EQ(modem.commandTimeout, 1.0) << c.what;
    EXPECT_EQ(config.ownAddress, c.ownAddress) << c.what; // compared, never changed
    // Two tries are separated by a hang-up: DTR low, then high again.
    bool hungUp =
        std::find(port.controls.begin(), port.controls.end(), 0x0A) != port.controls.end();
    // One try sends at most three commands (the empty one, ATI7, ATI8), so a fourth means that a
    // second try was made.
    EXPECT_EQ(hungUp, c.commands.size() > 3) << c.what;
    closeSerialPort();
  }
}

// A missing device and a port number of 0 give the same message, and in neither case is a byte
// sent.
TEST_F(ModemTest, CheckModemWithoutAUsablePort) {
  port.present = false;
  EXPECT_EQ(checkModem(), "<95>");
  port.present = true;
  config.comPort = 0; // gateway directory, no modem
  EXPECT_EQ(checkModem(), "<95>");
  EXPECT_TRUE(port.written.empty());
}

TEST_F(ModemTest, CtsOffStopsTheCheckUnlessLinesAreIgnored) {
  modemScript.answers["ATI7"] = {"ATI7\r\n12AB34CD\r\nOK\r\n"};
  // With all status lines off, CTS is off too: the check gives up before it writes anything and
  // closes the port again.
  port.status = 0;
  EXPECT_EQ(checkModem(), "<2>");
  EXPECT_FALSE(port.isOpen);
  EXPECT_TRUE(port.written.empty());
  // With /C the commands go out without CTS, and the modem is checked.
  runFlags.ignoreModemLines = true;
  EXPECT_EQ(checkModem(), "");
  EXPECT_EQ(modemScript.commands, (std::vector<std::string>{"", "ATI7"}));
  closeSerialPort();
  // Without /C, a modem whose CTS comes up after the open is checked as usual.
  runFlags.ignoreModemLines = false;
  // The lines come up only once the port is open, so a check that looked at CTS just once, too
  // early, would fail here.
  port.onStatus = [](ScriptedPort &p) {
    if (p.isOpen) p.status = ctsBit | dcdBit;
  };
  port.status = 0;
  EXPECT_EQ(checkModem(), "");
}

// showModemInfo() returns only when a key ends it, so the tests act from inside: the scripted
// modem's command hook reads the screen and queues the Esc while the box is running.
class ModemInfoTest : public LinkTest {
protected:
  // Runs the box against a modem that answers S44? with `answer`; returns
  // the screen's fifth box line as shown at the second query, and presses Esc.
  std::string barFor(const std::string &answer) {
    // The identity must match, or the box shows the failed check in place of the signal line.
    modemScript.answers["ATI7"] = {"ATI7\r\n12AB34CD\r\nOK\r\n"};
    modemScript.answers["ATS44?"] = {answer};
    std::string shown;
    int queries = 0;
    // The bar drawn from the first answer is on the screen by the time the second query goes out.
    // The hook refers to local variables, so no command may reach it after this function returns.
    modemScript.onCommand = [&](const std::string &command) {
      if (command != "ATS44?" || ++queries != 2) return;
      const WindowLevel &w = topWindow();
      // 33 columns are the 9 of "Signal:  " and the 24 of the bar.
      shown = screenText(w.row + 4, w.col, 33);
      headlessPushKey("\x1B");
    };
    showModemInfo();
    return shown;
  }
};

TEST_F(ModemInfoTest, SignalBarFollowsTheAnswerToS44) {
  struct Case {
    std::string answer;
    // One cell stands for 8 units, with fractions of a cell dropped: 7 fills none, 8 one, 96
    // twelve. 255 would give 31 and is held at 24. 95.6 is rounded to 96 first, otherwise it would
    // fill only eleven. A message in place of the bar is padded to the same 24 columns.
    std::string bar;
  } cases[] = {
      {"ATS44?\r\n96\r\nOK\r\n", repeat(full, 12) + repeat(light, 12)},
      {"ATS44?\r\n255\r\nOK\r\n", repeat(full, 24)},
      {"ATS44?\r\n0\r\nOK\r\n", repeat(light, 24)},
      {"ATS44?\r\n7\r\nOK\r\n", repeat(light, 24)},
      {"ATS44?\r\n8\r\nOK\r\n", full + repeat(light, 23)},
      {"ATS44?\r\n95.6\r\nOK\r\n", repeat(full, 12) + repeat(light, 12)}, // rounded
      {"ATS44?\r\n-40\r\n16\r\nOK\r\n", repeat(full, 2) + repeat(light, 22)},
      {"ATS44?\r\nERROR\r\n", "<51>" + std::string(20, ' ')},
      {"", "<51>" + std::string(20, ' ')}, // no answer
  };
  for (const Case &c : cases) {
    port = ScriptedPort{};
    modemScript = ScriptedModem{};
    modemScript.attach(port);
    EXPECT_EQ(barFor(c.answer), "Signal:  " + c.bar) << c.answer;
    EXPECT_EQ(windows.currentLevel, -1);
    EXPECT_FALSE(port.isOpen); // the box always closes the port
  }
}

// The four data lines are already drawn when the first S44? goes out, so they are read there and
// the Esc is queued at once.
TEST_F(ModemInfoTest, ShowsTheUsersData) {
  std::string lines[4];
  modemScript.answers["ATI7"] = {"ATI7\r\n12AB34CD\r\nOK\r\n"};
  modemScript.onCommand = [&](const std::string &command) {
    if (command != "ATS44?") return;
    const WindowLevel &w = topWindow();
    for (int i = 0; i < 4; i++) lines[i] = screenText(w.row + i, w.col, w.width);
    headlessPushKey("\x1B");
  };
  showModemInfo();
  EXPECT_EQ(trimRight(lines[0]), "<55>Erika Muster");
  EXPECT_EQ(trimRight(lines[1]), "<56>0A0B0C12AB34CD");
  EXPECT_EQ(trimRight(lines[2]), "<57>C:\\TEXTE\\...");
  EXPECT_EQ(trimRight(lines[3]), "Corvanel (DOS/PD) 1.10");
}

TEST_F(ModemInfoTest, LongMessage51IsCutToTheBar) {
  messages.texts[51] = "No answer from the modem within the time allowed";
  // The first 24 characters are "No answer from the modem"; the rest would run past the bar.
  EXPECT_EQ(barFor(""), "Signal:  " + messages.texts[51].substr(0, 24));
}

TEST_F(ModemInfoTest, WithoutAModemPortOnlyTheDataIsShown) {
  config.comPort = 0;
  // Queued beforehand, because without a port no command is sent and no hook could supply the key
  // the box waits for.
  headlessPushKey("x");
  showModemInfo();
  // ItemList keeps its lines after the box has closed, so they can be checked here. An empty fifth
  // entry means there was no signal line.
  EXPECT_EQ(ItemList[3], "Corvanel (DOS/PD) 1.10");
  EXPECT_TRUE(ItemList[4].empty());
  EXPECT_EQ(port.openedPort, 0);
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(ModemInfoTest, FailedCheckShowsItsWholeMessageOnTheFifthLine) {
  messages.texts[95] = "Modem port not available (Setup menu, Modem on COM)";
  struct Case {
    bool present;
    uint8_t status;
    std::string message;
  } cases[] = {{true, 0, "<2>"}, {false, 0x90, messages.texts[95]}};
  // 0x90 has CTS and DCD on, so in the second case only the absent port can make the check fail.
  for (const Case &c : cases) {
    port.present = c.present;
    port.status = c.status;
    std::string shown;
    // The box waits for a key; the screen is read when the wait finds none.
    try {
      // No key is queued, so the wait throws while the box is still on the screen. The exception
      // skips the box's own closing, which is why the handler calls closeWindow() after reading
      // the line.
      showModemInfo();
    } catch (const HeadlessInputExhausted &) {
      const WindowLevel &w = topWindow();
      shown = trimRight(screenText(w.row + 4, w.col, w.width));
      // The box must widen for the message: text 95 is longer than the 33 columns of the signal
      // line.
      EXPECT_GE(w.width, int(c.message.size()));
      closeWindow();
    }
    EXPECT_EQ(shown, c.message);
    EXPECT_FALSE(port.isOpen);
  }
}
