#pragma once
// What a transfer run did, for whoever reports on it: the notice at the end of
// an interactive run, and the lines and the exit status of an unattended one.
// runTransfer() clears the record when it starts; the sender, the receiver and
// the mail processing count into it as they go, so it is complete when
// runTransfer() returns. Read it only then.
#include <string>

struct TransferOutcome {
  std::string modemProblem;  // the modem check's message when the check failed, else empty
  int itemsSent = 0;         // queued items sent (and marked done)
  long bytesSent = 0;        // their bytes on the link, as in the ",S" log lines
  int messagesReceived = 0;  // messages whose last packet arrived (",R" log lines)
  int filesWritten = 0;      // received messages written out as files
  int closingResult = -1;    // the ModemResult whose closing message ended the run, -1: none
  bool itemsPending = false; // the job file still holds an item to send when the run ends
  std::string changedItem;   // "destination,file" of the last item whose file changed as it went
};
inline TransferOutcome transferOutcome;

// An item went out whole: counts it and reports it in an unattended run.
void noteItemSent(const std::string &destination, const std::string &file, long bytes);
// The last packet of a message arrived.
void noteMessageReceived();
// A received message was written out as `file`: counts it and reports it.
void noteFileWritten(const std::string &sender, const std::string &file, long bytes);
