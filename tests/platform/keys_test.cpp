// Terminal input: the escape-sequence table, Alt keys, UTF-8, mouse reports and
// garbage, each fed whole, byte by byte and in chunks; the reader's mouse state;
// the headless queue and wait.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

// An event as text: printable ASCII as itself, other bytes "#hh", extended
// keys "k" + scan code, presses "L"/"R" + row,col, wheel turns "W" + scan code
// @ row,col, other mouse reports "P" + row,col and the left button's state.
std::string describe(const HostEvent &ev) {
  auto cell = [&] { return std::to_string(ev.row) + "," + std::to_string(ev.col); };
  switch (ev.kind) {
  case HostEvent::Key: {
    // The cast keeps scan codes above 127 positive where char is signed: byte 0xAC prints as k172,
    // not k-84.
    if (ev.key.size() == 2 && ev.key[0] == '\0') return "k" + std::to_string(uint8_t(ev.key[1]));
    unsigned char c = uint8_t(ev.key[0]);
    // A space is left out of the printable range because it separates events in the joined output,
    // so it appears as #20.
    if (ev.key.size() == 1 && c > 0x20 && c < 0x7F) return ev.key;
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x", c);
    // A key that is neither one byte nor a NUL plus scan code becomes visible text, so the
    // comparison fails instead of hiding it.
    return ev.key.size() == 1 ? hex : "bad key";
  }
  case HostEvent::LeftPress: return "L" + cell();
  case HostEvent::RightPress: return "R" + cell();
  case HostEvent::Pointer:
    // leftHeld has a third state besides 1 and 0. Reports that say nothing about the left button,
    // such as a middle press or a tilted wheel, get no suffix.
    return "P" + cell() + (ev.leftHeld == 1 ? "held" : ev.leftHeld == 0 ? "up" : "");
  case HostEvent::Wheel: return "W" + std::to_string(uint8_t(ev.key[1])) + "@" + cell();
  case HostEvent::Resize: return "resize";
  case HostEvent::None: return "";
  }
  return "?";
}

// Feeds bytes in pieces of `chunk` (0: whole) and then ends the input; returns
// the events that are not dropped, space-separated.
std::string parseAll(const std::string &bytes, size_t chunk) {
  std::string pending, out;
  HostEvent ev;
  // The parser removes what it has understood from pending, and the loop runs until it returns
  // false. An unfinished tail stays there and is joined by the next piece.
  auto collect = [&](bool final) {
    while (parseTerminalInput(pending, ev, final)) {
      std::string d = describe(ev);
      if (!d.empty()) out += (out.empty() ? "" : " ") + d;
    }
  };
  // With empty input the step would be 0, hence the fallback to 1; the loop below then has no
  // round to run.
  if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    // substr shortens the last piece by itself: 5 bytes in chunks of 2 arrive as 2, 2 and 1.
    pending += bytes.substr(i, chunk);
    collect(false);
  }
  // Only this call settles a held-back tail: a lone ESC becomes the key #1b, while a cut CSI
  // sequence yields no event.
  collect(true);
  if (!pending.empty()) return "left over: " + pending;
  return out;
}

// The bytes are a std::string because one case contains a NUL, which would end a plain C string
// early.
struct ParseCase {
  const char *name;
  std::string bytes;
  const char *events;
};

// Literals are split after a hex escape when the next character is itself a hex digit, as the
// compiler would otherwise read it into the escape. Mouse reports give column before row, counted
// from 1, while the expected text has row first, counted from 0: "10;5" becomes 4,9. X10 reports
// add 32 to each value, so 0x61 0x2a 0x25 means button 65, column 10, row 5, which is W201@4,9.
const ParseCase parseCases[] = {
    {"printable ASCII", "aZ9~ ", "a Z 9 ~ #20"},
    {"control keys as their bytes", "\r\t\x01\x1a", "#0d #09 #01 #1a"},
    // A LF is no left click (byte 10): a line end, counted once after a CR.
    {"LF as Enter, CR LF as one", "a\nb\r\nc\r\r\n\n", "a #0d b #0d c #0d #0d #0d"},
    {"both Backspace forms give 8", "\x7f\x08", "#08 #08"},
    {"NUL is dropped", std::string("a\0b", 3), "a b"},
    {"lone Esc", "\x1b", "#1b"},
    {"Esc Esc", "\x1b\x1b", "#1b #1b"},
    {"Esc then a digit",
     "\x1b"
     "1",
     "#1b 1"},
    {"Esc then Enter", "\x1b\r", "#1b #0d"},
    {"Alt+letter: first and last of each row",
     "\x1bq\x1bp\x1b"
     "a\x1bl\x1bz\x1bm",
     "k16 k25 k30 k38 k44 k50"},
    {"Alt+capital letter", "\x1bQ\x1bM", "k16 k50"},
    {"Alt+O alone", "\x1bO", "k24"},
    {"Alt+O then Esc", "\x1bO\x1b", "k24 #1b"},
    {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", "k59 k60 k61 k62"},
    {"F1-F5 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "k59 k60 k61 k62 k63"},
    {"F1-F5 linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "k59 k60 k61 k62 k63"},
    {"F6-F10 and F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[24~",
     "k64 k65 k66 k67 k68 k134"},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "k72 k80 k77 k75"},
    {"arrows in application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", "k72 k80 k77 k75"},
    {"Home and End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", "k71 k79 k71 k79"},
    {"editing keys vt220", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~", "k71 k82 k83 k79 k73 k81"},
    {"Home and End rxvt", "\x1b[7~\x1b[8~", "k71 k79"},
    {"Shift+Tab", "\x1b[Z", "k15"},
    {"Ctrl+Left/Right/End/Home xterm", "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[1;5H",
     "k115 k116 k117 k119"},
    {"Ctrl+Left/Right/End/Home rxvt", "\x1bOd\x1bOc\x1b[8^\x1b[7^", "k115 k116 k117 k119"},
    {"Shift+cursor keys xterm", "\x1b[1;2A\x1b[1;2B\x1b[1;2C\x1b[1;2D\x1b[1;2H\x1b[1;2F",
     "k172 k180 k177 k175 k171 k179"},
    {"Shift+PgUp and PgDn", "\x1b[5;2~\x1b[6;2~", "k173 k181"},
    {"Shift+arrows rxvt", "\x1b[a\x1b[b\x1b[c\x1b[d", "k172 k180 k177 k175"},
    {"Alt+Backspace in both forms", "\x1b\x7f\x1b\x08", "k14 k14"},
    {"Alt+Backspace with modifiers reported", "\x1b[127;3u\x1b[27;3;127~", "k14 k14"},
    {"Shift+Alt+Backspace", "\x1b[127;4u\x1b[8;4u\x1b[27;4;127~\x1b[27;4;8~",
     "k114 k114 k114 k114"},
    {"umlauts and sharp s", "äöüÄÖÜß", "#84 #94 #81 #8e #99 #9a #e1"},
    {"frame and block characters", "═╔█░", "#cd #c9 #db #b0"},
    {"pilcrow and section sign", "¶§", "#14 #15"},
    {"characters without a code page 437 byte", "€a😀b☺", "a b"},
    {"invalid UTF-8 bytes",
     "\xff\x80"
     "a\xc3"
     "A",
     "a A"},
    {"overlong UTF-8",
     "\xc1\x81\xe0\x80\x80"
     "b",
     "b"},
    {"UTF-8 cut off at the end", "a\xc3", "a"},
    {"SGR left press", "\x1b[<0;10;5M", "L4,9"},
    {"SGR left press with Shift", "\x1b[<4;2;2M", "L1,1"},
    {"SGR right press", "\x1b[<2;1;1M", "R0,0"},
    {"SGR left release", "\x1b[<0;10;5m", "P4,9up"},
    {"SGR drag with the left button", "\x1b[<32;11;6M", "P5,10held"},
    {"SGR motion without a button", "\x1b[<35;2;3M", "P2,1up"},
    {"SGR wheel up and down", "\x1b[<64;3;3M\x1b[<65;4;5M", "W200@2,2 W201@4,3"},
    {"SGR wheel tilted", "\x1b[<66;3;3M\x1b[<67;3;3M", "P2,2 P2,2"},
    {"X10 wheel down", "\x1b[M\x61\x2a\x25", "W201@4,9"},
    {"SGR middle press", "\x1b[<1;3;3M", "P2,2"},
    {"SGR beyond column 223", "\x1b[<0;300;60M", "L59,299"},
    {"X10 press and release", "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25", "L4,9 P4,9up"},
    {"unknown CSI sequences", "\x1b[99~a\x1b[1;2Pb\x1b[?1;2cc", "a b c"},
    {"unknown SS3 sequence", "\x1bOxa", "a"},
    {"CSI broken by a control byte", "\x1b[12\rx", "#0d x"},
    {"CSI broken by UTF-8", "\x1b[1ä", "#84"},
    {"CSI cut off at the end", "a\x1b[1;5", "a"},
    {"ESC [ at the end", "\x1b[", ""},
    {"SGR report cut off", "\x1b[<0;10", ""},
    {"SGR report with two numbers", "\x1b[<0;5Ma", "a"},
};

TEST(TerminalParse, KeyTableWholeByteByByteAndInChunks) {
  // Each case expects the same events for every chunk size, so a cut may never change the meaning.
  // In chunks of 2, Ctrl+Left arrives as ESC [, then 1;, then 5D, and must still give the single
  // event k115.
  for (const ParseCase &c : parseCases)
    for (size_t chunk : {0, 1, 2, 3, 5})
      EXPECT_EQ(parseAll(c.bytes, chunk), c.events) << c.name << ", chunk " << chunk;
}

TEST(TerminalParse, IncompleteSequenceWaitsUnlessFinal) {
  // These are beginnings of an escape, a CSI sequence, a mouse report, and a two-byte and a
  // three-byte UTF-8 character.
  for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1b[<0;3", "\xc3", "\xe2\x95"}) {
    HostEvent ev;
    std::string pending = bytes;
    EXPECT_FALSE(parseTerminalInput(pending, ev, false)) << bytes;
    // The bytes must stay untouched while waiting, or the rest of the sequence would have nothing
    // to complete.
    EXPECT_EQ(pending, bytes);
    // True means that bytes were consumed, not that a key came of it: a cut CSI sequence also
    // returns true, with an event that describes as empty.
    EXPECT_TRUE(parseTerminalInput(pending, ev, true)) << bytes;
    EXPECT_TRUE(pending.empty()) << bytes;
  }
}

// The functions under test keep their state outside the fixture object, so it is reset before and
// after each test; otherwise a queued event or a probe could reach the next one.
class HostInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    headlessClearInput();
    headlessSetReadyProbe(nullptr);
    hostWatchDescriptor(-1);
  }
  void TearDown() override { SetUp(); }

  // Unlike parseAll, this doesn't skip empty descriptions, so a dropped event that got into the
  // queue would show as an extra space after earlier ones.
  std::string takeAll() {
    std::string out;
    HostEvent ev;
    while (hostNextEvent(ev)) out += (out.empty() ? "" : " ") + describe(ev);
    return out;
  }
};

TEST_F(HostInputTest, ReaderFollowsTheLeftButtonAndQueuesOnlyPresses) {
  int row = -1, col = -1;
  hostTakeTerminalBytes("\x1b[<0;10;5M", false);
  // Nothing has been taken from the queue yet: for terminal bytes the button state changes on
  // arrival, unlike for the headless clicks tested below.
  EXPECT_TRUE(hostLeftButtonHeld());
  // The drag report is cut inside its numbers. Joined with the next piece it reads 32;12;7, which
  // is row 6, column 11.
  hostTakeTerminalBytes("\x1b[<32;12;", false);
  hostTakeTerminalBytes("7M", false);
  hostMousePosition(row, col);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(col, 11);
  EXPECT_TRUE(hostLeftButtonHeld());
  hostTakeTerminalBytes("\x1b[<2;1;1M", false); // right press: left stays down
  EXPECT_TRUE(hostLeftButtonHeld());
  hostTakeTerminalBytes("\x1b[<2;1;1m\x1b[<0;12;7m", false);
  EXPECT_FALSE(hostLeftButtonHeld());
  // The drag and both releases changed only the mouse state; the two presses are all that is
  // queued.
  EXPECT_EQ(takeAll(), "L4,9 R0,0");
}

TEST_F(HostInputTest, PressesOutsideTheTextModeAreNoClicks) {
  // With 25 lines the valid rows are 0 to 24. The press at 80;25 below is the last cell, 24,79,
  // and must still count.
  videoSetLines(25);
  int row = -1, col = -1;
  // Column 100 and line 40 of a larger terminal, then a press inside.
  hostTakeTerminalBytes("\x1b[<0;100;3M\x1b[<0;100;3m\x1b[<2;5;40M\x1b[<0;80;25M", false);
  hostMousePosition(row, col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 79);
  EXPECT_EQ(takeAll(), "L24,79");
  hostTakeTerminalBytes("\x1b[<65;3;30M\x1b[<64;3;3M", false); // a turn below the mode, one in it
  EXPECT_EQ(takeAll(), "W200@2,2");
}

TEST_F(HostInputTest, ReaderKeepsACutSequenceUntilItEnds) {
  hostTakeTerminalBytes("x\x1b[1;", false);
  EXPECT_EQ(takeAll(), "x");
  hostTakeTerminalBytes("5D\x1b", false);
  EXPECT_EQ(takeAll(), "k115"); // the ESC still waits for what follows
  // No new bytes, but the final flag ends the input, which turns the waiting ESC into a key.
  hostTakeTerminalBytes("", true);
  EXPECT_EQ(takeAll(), "#1b");
}

TEST_F(HostInputTest, HeadlessEventsComeInOrderWithTheirButtonState) {
  headlessPushText("ab");
  headlessPushExtended(72);
  headlessPushLeftClick(3, 4, true);
  headlessPushRightClick();
  HostEvent ev;
  ASSERT_TRUE(hostNextEvent(ev));
  EXPECT_EQ(describe(ev), "a");
  EXPECT_FALSE(hostLeftButtonHeld()); // a click's state applies when it is taken
  EXPECT_EQ(takeAll(), "b k72 L3,4 R0,0");
  int row, col;
  // The right click was taken last and reads 0,0, yet the position is still that of the left
  // click.
  hostMousePosition(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  EXPECT_TRUE(hostLeftButtonHeld());
  headlessSetLeftHeld(false);
  EXPECT_FALSE(hostLeftButtonHeld());
}

TEST_F(HostInputTest, DiscardDropsWaitingEvents) {
  headlessPushText("abc");
  headlessPushLeftClick(1, 1);
  hostDiscardInput();
  HostEvent ev;
  EXPECT_FALSE(hostNextEvent(ev));
}

TEST_F(HostInputTest, UnlimitedWaitWithNothingQueuedThrows) {
  // Without a queued event, a probe or a descriptor, nothing could ever end this wait, so it
  // throws instead of hanging the test run.
  EXPECT_THROW(hostWait(-1), HeadlessInputExhausted);
  headlessPushKey("\r");
  EXPECT_TRUE(hostWait(-1));
}

TEST_F(HostInputTest, LimitedWaitAdvancesTheVirtualClock) {
  hostClockSet({2026, 5, 4, 12, 0, 0});
  // The wait is in milliseconds: 1500 moves noon, 43200 seconds, to 43201.5.
  EXPECT_FALSE(hostWait(1500));
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 12 * 3600 + 1.5);
  EXPECT_FALSE(hostWait(0));
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 12 * 3600 + 1.5);
  headlessPushText("x");
  EXPECT_TRUE(hostWait(1000)); // something waits: no time passes
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 12 * 3600 + 1.5);
}

// At namespace scope, so that the probe lambda can read it without a capture.
bool probeAnswer = false;

TEST_F(HostInputTest, WaitWakesForTheProbeAndTheWatchedDescriptor) {
  headlessSetReadyProbe([] { return probeAnswer; });
  probeAnswer = false;
  // A probe that answers false counts as nothing waiting, so the unlimited wait still throws.
  EXPECT_THROW(hostWait(-1), HeadlessInputExhausted);
  probeAnswer = true;
  EXPECT_TRUE(hostWait(-1));
  // The probe still answers true and would wake the waits below by itself, so it has to go before
  // the descriptor is tested.
  headlessSetReadyProbe(nullptr);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  hostWatchDescriptor(fds[0]);
  // The pipe is empty, so the limited wait runs out; the byte written next makes the read end
  // readable and ends even an unlimited wait.
  EXPECT_FALSE(hostWait(10));
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(hostWait(-1));
  close(fds[0]);
  close(fds[1]);
}

} // namespace
