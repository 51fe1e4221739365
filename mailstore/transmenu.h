#pragma once
// Menu 4, the transmission menu: send, collect, address book, log, modem
// information, on line.
#include <string>
#include <vector>

constexpr int sendListLimit = 10; // files one send command queues at most

// The files chosen by the send command that runs (no path twice).
inline std::vector<std::string> sendList;

void transmissionMenu(); // the handler of menu 4
// Lets the user choose up to ten files and a recipient, queues them and runs
// a transfer (also F9).
void sendFiles();
// A transfer run with a modem port; in gateway mode the list of new files in
// the gateway directory.
void collectMail();
// The traffic log's last 100 lines in a viewer, then the offer to delete it.
void showTrafficLog();
// A transfer run that stays on line until Esc.
void goOnline();
// In gateway mode: the files of the gateway directory that the program wrote
// or sent itself count as seen, up to the oldest file that arrived and was
// not listed yet, so that a later run does not list them as new (before the
// settings are written on quitting, and after collecting).
void noteOwnGatewayFiles();
// Empties the send list (the error handler calls it when a command fails).
void clearSendList();
// The traffic log's lines as the viewer shows them: the heading and the log
// while it has fewer than 100 lines, else its last 100 lines; each field at a
// multiple of 15 columns. `shownBytes`, when given, gets the size of the log
// that was read.
std::vector<std::string> trafficLogLines(long *shownBytes = nullptr);
