// Telnet com-port option, server side.
#include "tools/netsim/comport.h"

namespace {

constexpr uint8_t SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t optBinary = 0, optSuppressGoAhead = 3, optComPort = 44;
// Data has to stay first: ComPortServer starts with state 0, which must mean plain data.
enum { Data, Command, Option, Sub, SubCommand };

void sendOption(ComPortServer &s, uint8_t verb, uint8_t option) {
  s.reply += char(IAC);
  s.reply += char(verb);
  s.reply += char(option);
}

// IAC SB COM-PORT-OPTION code value IAC SE, FFh doubled in the value.
void sendSub(ComPortServer &s, uint8_t code, const std::string &value) {
  s.reply += char(IAC);
  s.reply += char(SB);
  s.reply += char(optComPort);
  s.reply += char(code);
  // Only the value needs doubling, as the option and the codes used here are never FFh. An
  // undoubled FFh in the value would look like the start of a command.
  s.reply += comPortData(value);
  s.reply += char(IAC);
  s.reply += char(SE);
}

// Accepts binary, suppress-go-ahead and the com-port option both ways. When
// the client takes up the com-port option it is told the modem state.
int negotiate(ComPortServer &s, uint8_t verb, uint8_t option) {
  // Taken before the flags change, so that the modem state is asked for once only, even if the
  // client sends both WILL and DO for this option.
  bool hadComPort = s.weWill[optComPort] || s.theyWill[optComPort];
  bool wanted = option == optBinary || option == optSuppressGoAhead || option == optComPort;
  // Agreed options are answered only when their state changes. Answering a repeated WILL or DO
  // could set both sides confirming each other without end.
  if (verb == WILL || verb == WONT) {
    bool on = verb == WILL && wanted;
    if (verb == WILL && !wanted)
      sendOption(s, DONT, option);
    else if (s.theyWill[option] != on)
      sendOption(s, on ? DO : DONT, option);
    s.theyWill[option] = on;
  } else {
    bool on = verb == DO && wanted;
    if (verb == DO && !wanted)
      sendOption(s, WONT, option);
    else if (s.weWill[option] != on)
      sendOption(s, on ? WILL : WONT, option);
    s.weWill[option] = on;
  }
  bool hasComPort = s.weWill[optComPort] || s.theyWill[optComPort];
  return hasComPort && !hadComPort ? comPortStateWanted : comPortNothing;
}

// A SET-CONTROL value: flow control, DTR, RTS, or a question about them.
int control(ComPortServer &s, uint8_t value) {
  int result = comPortNothing;
  // Values that are not questions are echoed as they came; the questions 0, 7 and 10 are answered
  // with the current state instead.
  uint8_t answer = value;
  switch (value) {
  case 0: answer = 1; break;                // flow control: none
  case 7: answer = s.dtr ? 8 : 9; break;    // DTR state
  case 10: answer = s.rts ? 11 : 12; break; // RTS state
  case 8:
  case 9:
    // Setting DTR to the state it already has is confirmed but not reported as a change.
    if (s.dtr != (value == 8)) result = comPortDtrChanged;
    s.dtr = value == 8;
    break;
  case 11:
  case 12: s.rts = value == 11; break;
  default: break;
  }
  sendSub(s, 105, std::string(1, char(answer)));
  return result;
}

int subnegotiation(ComPortServer &s) {
  const std::string &b = s.sub;
  if (b.size() < 2 || uint8_t(b[0]) != optComPort) return comPortNothing;
  uint8_t code = uint8_t(b[1]);
  // A missing value reads as 0, which lies outside the ranges below. The setting then stays and
  // the reply tells the one in force, so a data size of 0 or 9 with 8 set is answered with 8.
  uint8_t v = b.size() > 2 ? uint8_t(b[2]) : 0;
  switch (code) {
  case 1:
    if (b.size() >= 6) {
      // The rate comes high byte first: 00 00 25 80 is 9600. The casts keep bytes above 7Fh from
      // turning negative.
      long baud = long(uint8_t(b[2])) << 24 | long(uint8_t(b[3])) << 16 | long(uint8_t(b[4])) << 8 |
                  uint8_t(b[5]);
      if (baud != 0) s.baud = baud;
    }
    sendSub(s, 101,
            std::string{char(s.baud >> 24), char(s.baud >> 16), char(s.baud >> 8), char(s.baud)});
    break;
  case 2:
    if (v >= 5 && v <= 8) s.dataSize = v;
    sendSub(s, 102, std::string(1, char(s.dataSize)));
    break;
  case 3:
    if (v >= 1 && v <= 5) s.parity = v;
    sendSub(s, 103, std::string(1, char(s.parity)));
    break;
  case 4:
    if (v >= 1 && v <= 3) s.stopSize = v;
    sendSub(s, 104, std::string(1, char(s.stopSize)));
    break;
  case 5: return control(s, v);
  case 6: sendSub(s, 106, std::string(1, '\0')); break;
  case 7: return comPortStateWanted;
  case 10: sendSub(s, 110, std::string(1, char(v))); break;
  case 11:
    // The mask is applied later in comPortModemState; the result asks the caller to send the state
    // under the new mask.
    s.modemStateMask = v;
    sendSub(s, 111, std::string(1, char(v)));
    return comPortStateWanted;
  case 12: sendSub(s, 112, std::string(1, char(v))); break;
  default: break;
  }
  return comPortNothing;
}

} // namespace

int comPortTake(ComPortServer &s, uint8_t b) {
  switch (s.state) {
  case Data:
    if (b != IAC) return b;
    s.state = Command;
    return comPortNothing;
  case Command:
    // Commands without an argument end here; SB and the four option verbs, 251 to 254, set another
    // state below.
    s.state = Data;
    if (b == IAC) return IAC;
    if (b == SB) {
      s.sub.clear();
      s.state = Sub;
    } else if (b >= WILL) {
      s.verb = b;
      s.state = Option;
    }
    return comPortNothing;
  case Option: s.state = Data; return negotiate(s, s.verb, b);
  case Sub:
    if (b == IAC)
      s.state = SubCommand;
    else if (s.sub.size() < 64)
      s.sub += char(b);
    return comPortNothing;
  default: // SubCommand
    if (b == IAC) {
      if (s.sub.size() < 64) s.sub += char(IAC);
      s.state = Sub;
      return comPortNothing;
    }
    // Any byte but SE after IAC discards the collected block.
    s.state = Data;
    return b == SE ? subnegotiation(s) : comPortNothing;
  }
}

std::string comPortData(const std::string &data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    if (uint8_t(c) == IAC) out += c;
  }
  return out;
}

std::string comPortModemState(const ComPortServer &s, uint8_t state, uint8_t previous) {
  uint8_t changed = state ^ previous;
  uint8_t value = uint8_t(state & 0xF0);
  if (changed & 0x10) value |= 0x01;
  if (changed & 0x20) value |= 0x02;
  // This bit marks only the fall of the 40h line, unlike the other three, which mark either
  // change. Going from 30h to B0h gives B0h with 08h added, B8h.
  if ((changed & 0x40) && !(state & 0x40)) value |= 0x04;
  if (changed & 0x80) value |= 0x08;
  // A scratch object collects the message because sendSub writes to a reply; the client's own
  // stays untouched and the caller sends the result.
  ComPortServer out;
  sendSub(out, 107, std::string(1, char(value & s.modemStateMask)));
  return out.reply;
}
