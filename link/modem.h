#pragma once
// The modem in its command state: one AT command and its classified answer,
// the check that the attached modem is the one of the own address, the
// hang-up by DTR, and the modem information box with the live signal bar.
#include <array>
#include <string>

enum ModemResult {
  resultNone = 0, // no final line before commandTimeout
  resultOk = 1,
  resultError = 2,
  resultConnect = 3,
  resultNoCarrier = 4,
  resultAborted = 5 // Esc, or code 26 (right click, Ctrl+Z)
};

struct ModemExchange {
  std::array<std::string, 10> responseLines; // non-empty lines of the last exchange
  int responseCount = 0;                     // completed lines, at most 10
  bool anyByte = false;                      // a byte came in the last exchange
  bool stopped = false;        // Esc or a stop request ended the last exchange (or check)
  double commandTimeout = 1.0; // seconds; a setting in force until a caller changes it
};
inline ModemExchange modem;

// The commands that configure the modem; entry 1 is set by checkModem.
inline std::array<std::string, 4> ModemSetupList = {"S69=97", "S5=0 \\M0 \\A1 \\Q2 S67=MG",
                                                    "S40=0 S41=0 S64=0 S50=RM", "&W"};

// Sends "AT" + command + CR and collects the answer lines until a final one
// (OK, ERROR, CONNECT, NO CARRIER), Esc or code 26 (5), or commandTimeout (0).
ModemResult modemCommand(const std::string &command);
// Opens config.comPort and checks the modem and its identity. Empty text when
// it is ready (the port stays open), else the message to show (port closed):
// 95 no port, 170 or 178 and the port number when another program holds it
// or this user may not use it, 2 CTS off (unless /C), 111 and the port number
// when not a byte answered, 59 no valid answer (ERROR, or no final line:
// noise, a line cut short), 3 another identity, 64 when Esc or a stop request
// ended it (modem.stopped; no try follows).
std::string checkModem();
// Waits 1.2 s with the mouse pointer shown.
void modemPause();
// Drops DTR for 1.2 s.
void hangUp();
// Menu 4 item 5: the user's data and, with a modem port, the signal bar from
// "S44?" until Esc.
void showModemInfo();
