// The record of what a transfer run did, and the lines that report it.
#include "mailstore/outcome.h"

#include "frame/messages.h"
#include "ui/boxes.h"

void noteItemSent(const std::string &destination, const std::string &file, long bytes) {
  transferOutcome.itemsSent++;
  transferOutcome.bytesSent += bytes;
  reportLine(msg(135) + destination + ": " + file + ", " + std::to_string(bytes) + msg(141));
}

void noteMessageReceived() {
  transferOutcome.messagesReceived++;
}

void noteFileWritten(const std::string &sender, const std::string &file, long bytes) {
  transferOutcome.filesWritten++;
  reportLine(msg(136) + sender + ": " + file + ", " + std::to_string(bytes) + msg(141));
}
