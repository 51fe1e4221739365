// The simulator's side of the Telnet com-port option, as tables of bytes.
#include <gtest/gtest.h>

#include "tools/netsim/comport.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

// Feeds the client's bytes; returns the data bytes and the events, in order
// ("D" before each DTR change, "S" for a wanted modem state).
std::string feed(ComPortServer &s, const std::string &in) {
  std::string out;
  for (unsigned char b : in) {
    int r = comPortTake(s, b);
    if (r >= 0)
      out += char(r);
    else if (r == comPortDtrChanged)
      out += "<D>";
    else if (r == comPortStateWanted)
      out += "<S>";
  }
  return out;
}

} // namespace

TEST(ComPortTest, NegotiationAndSettings) {
  struct Case {
    const char *what;
    std::string fromClient;
    std::string reply;
    std::string events;
  } cases[] = {
      {"WILL COM-PORT: DO, and the modem state is wanted", bytes({255, 251, 44}),
       bytes({255, 253, 44}), "<S>"},
      {"DO BINARY: WILL", bytes({255, 253, 0}), bytes({255, 251, 0}), ""},
      {"WILL ECHO is refused", bytes({255, 251, 1}), bytes({255, 254, 1}), ""},
      {"DO of an unknown option is refused", bytes({255, 253, 24}), bytes({255, 252, 24}), ""},
      // SET-BAUDRATE 4800 (000012C0h): the answer is code 101 with the rate.
      {"baud rate", bytes({255, 250, 44, 1, 0, 0, 0x12, 0xC0, 255, 240}),
       bytes({255, 250, 44, 101, 0, 0, 0x12, 0xC0, 255, 240}), ""},
      {"data size 8", bytes({255, 250, 44, 2, 8, 255, 240}),
       bytes({255, 250, 44, 102, 8, 255, 240}), ""},
      {"no parity", bytes({255, 250, 44, 3, 1, 255, 240}), bytes({255, 250, 44, 103, 1, 255, 240}),
       ""},
      {"one stop bit", bytes({255, 250, 44, 4, 1, 255, 240}),
       bytes({255, 250, 44, 104, 1, 255, 240}), ""},
      {"DTR off", bytes({255, 250, 44, 5, 9, 255, 240}), bytes({255, 250, 44, 105, 9, 255, 240}),
       "<D>"},
      {"RTS off", bytes({255, 250, 44, 5, 12, 255, 240}), bytes({255, 250, 44, 105, 12, 255, 240}),
       ""},
      {"modem-state mask", bytes({255, 250, 44, 11, 0xFF, 0xFF, 255, 240}),
       bytes({255, 250, 44, 111, 0xFF, 0xFF, 255, 240}), "<S>"},
      {"modem state asked for", bytes({255, 250, 44, 7, 255, 240}), "", "<S>"},
      {"data with FFh doubled and an IAC NOP", bytes({'A', 255, 255, 'B', 255, 241, 'C'}), "",
       bytes({'A', 255, 'B', 'C'})},
  };
  for (const Case &c : cases) {
    ComPortServer s;
    EXPECT_EQ(feed(s, c.fromClient), c.events) << c.what;
    EXPECT_EQ(s.reply, c.reply) << c.what;
  }
}

TEST(ComPortTest, DtrSwitchesBetweenDataInOrder) {
  ComPortServer s;
  std::string in = "AT\r" + bytes({255, 250, 44, 5, 9, 255, 240}) + "X" +
                   bytes({255, 250, 44, 5, 9, 255, 240}) + bytes({255, 250, 44, 5, 8, 255, 240});
  EXPECT_EQ(feed(s, in), "AT\r<D>X<D>"); // the second DTR off changes nothing
  EXPECT_TRUE(s.dtr);
}

TEST(ComPortTest, ModemStateCarriesChangeBitsUnderTheMask) {
  ComPortServer s;
  // CTS and DCD on after nothing: both change bits set.
  EXPECT_EQ(comPortModemState(s, 0xB0, 0x00), bytes({255, 250, 44, 107, 0xBB, 255, 240}));
  // CTS drops: CTS change bit only.
  EXPECT_EQ(comPortModemState(s, 0xA0, 0xB0), bytes({255, 250, 44, 107, 0xA1, 255, 240}));
  s.modemStateMask = 0x90;
  EXPECT_EQ(comPortModemState(s, 0xB0, 0xB0), bytes({255, 250, 44, 107, 0x90, 255, 240}));
}

TEST(ComPortTest, DataForTheClientDoublesFF) {
  EXPECT_EQ(comPortData(bytes({0, 255, 1, 255, 255})), bytes({0, 255, 255, 1, 255, 255, 255, 255}));
}
