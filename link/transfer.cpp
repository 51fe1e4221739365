// The transfer run from the modem check to the processing of received mail.
#include "link/transfer.h"

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/incoming.h"
#include "link/modem.h"
#include "link/outgoing.h"
#include "link/serial.h"
#include "mailstore/jobqueue.h"
#include "mailstore/mailproc.h"
#include "mailstore/outcome.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// The run ends without a closing message (a key, Esc, or nothing more to do).
constexpr int quietEnd = -1;
constexpr int registerTries = 3;

// The message that ends a run with this result.
std::string closingMessage(int runResult) {
  switch (runResult) {
  case resultNone: return msg(51);
  case resultError: return msg(59);
  case resultNoCarrier: return msg(60);
  case resultAborted: return msg(64);
  default: return msg(65);
  }
}

// True when a line of the last modem answer is exactly text.
bool answerHasLine(const std::string &text) {
  for (int i = 0; i < modem.responseCount; i++)
    if (modem.responseLines[size_t(i)] == text) return true;
  return false;
}

// Stores the program's settings in the modem. resultOk when done.
int configureModem() {
  showReportedNotice(msg(46));
  modem.commandTimeout = 10.0;
  int result = modemCommand("C1");
  if (result == resultOk) modem.commandTimeout = 2.0;
  for (size_t i = 0; i < ModemSetupList.size() && result == resultOk; i++)
    result = modemCommand(ModemSetupList[i]);
  closeWindow();
  return result;
}

// Queries S50 until the modem shows it carries the configuration, and
// configures it when it does not. resultOk when ready, else the result to end with.
int prepareModem() {
  int tries = registerTries;
  for (;;) {
    int result = modemCommand("S50?");
    if (result != resultOk) {
      if (--tries > 0) continue;
      return result;
    }
    if (answerHasLine("RM")) return resultOk;
    if (tries == 0) return configureModem();
    tries--;
  }
}

// Waits in 1.2 s steps until DCD is on (once with /C) or the port is gone.
// False when a key or click ended the wait, at once; the notice stays open
// otherwise.
bool waitForCarrier() {
  showReportedNotice(msg(47));
  do {
    showMousePointer();
    keyWithinTenths(12);
    hideMousePointer();
    pollInput();
    if (!input.KeyBuffer.empty()) {
      closeWindow();
      return false;
    }
  } while ((readModemStatus() & dcdBit) == 0 && !runFlags.ignoreModemLines && !serialPortLost());
  return true;
}

// What sendNextJob gives when no line of the queue is pending.
constexpr int noJobPending = 3;

// One step of the queue: sends the first pending item that no other run is
// sending and marks its line with "!". sendJob's status (0 when the item
// went out, nothingSent when it was done without a packet; fileChanged,
// linkLost or stoppedByUser when it stays pending), or noJobPending (a job
// file without a pending line is deleted).
int sendNextJob() {
  JobClaim job;
  if (!claimNextJob(job)) return noJobPending;
  std::string destination = removeBlanks(job.destination), filePath = removeBlanks(job.filePart);
  upperCaseInPlace(destination);
  upperCaseInPlace(filePath);
  int status = sendJob(destination, filePath);
  // A file cut short again at its second try in this run (a program
  // rewriting it all the time) cannot be had whole: logged and passed over,
  // so that the run does not send it for ever.
  std::string item = destination + "," + filePath;
  if (status == fileChanged && transferOutcome.changedItem == item) {
    logUnsent(destination, 180, filePath);
    status = nothingSent;
  }
  if (status == fileChanged) transferOutcome.changedItem = item;
  if (status < 0 || status == fileChanged)
    releaseJob(job);
  else
    markJobSent(job);
  return status;
}

// How the connected loop ends for a link status below 0: quietly after Esc,
// else with the lost connection.
int endingFor(int status) {
  return status == stoppedByUser ? quietEnd : resultNoCarrier;
}

// On line: listens and sends the queue. The result to end with, or quietEnd.
// A port that went away ends it like a lost connection.
int connectedLoop() {
  for (;;) {
    if (serialPortLost()) return resultNoCarrier;
    if (int heard = receiveIncoming(); heard < 0) return endingFor(heard);
    if (runFlags.batchMode) processReceivedMail();
    // An item done without a packet (a file deleted since it was queued)
    // took no time on the air: the next one follows without listening.
    int sent;
    do sent = sendNextJob();
    while (sent == nothingSent);
    if (sent < 0) return endingFor(sent);
    if (sent == 0 || sent == fileChanged) continue; // a changed file goes again, whole
    if (int heard = receiveIncoming(); heard < 0) return endingFor(heard);
    if (stopKeyPolled() || !runFlags.stayOnline) return quietEnd;
  }
}

// Waits for the carrier, goes on line and runs the connected loop.
int connection() {
  for (;;) {
    if (!waitForCarrier()) return quietEnd;
    if (serialPortLost()) {
      closeWindow();
      return resultNoCarrier;
    }
    modemPause();
    // Not on line after Esc or a stop request during the pause: the network
    // would pour the mail it holds into a line about to be dropped.
    if (stopKeyPolled()) {
      closeWindow();
      return resultAborted;
    }
    int result = modemCommand("O");
    closeWindow();
    if (result == resultNoCarrier) {
      hangUp();
      continue;
    }
    if (result == resultAborted) return resultAborted;
    if (result != resultConnect) return resultNoCarrier;
    return connectedLoop();
  }
}

// How long the closing notice of an interactive run stays without a key.
constexpr int tallyTenths = 30;

// The modem check, and the query of the modem's settings under the same
// notice, so that the screen always says what the run is doing. resultOk
// when the modem is ready; a failed check is shown and kept for the report
// (the port is then closed) and gives quietEnd, as does a check that Esc or
// a stop request ended, which is no failure; else the result to end with.
int startModem() {
  showReportedNotice(msg(14));
  std::string problem = checkModem();
  if (modem.stopped) {
    closeWindow();
    return quietEnd;
  }
  if (!problem.empty()) {
    closeWindow();
    transferOutcome.modemProblem = problem;
    showError(problem);
    return quietEnd;
  }
  int result = prepareModem();
  closeWindow();
  return result;
}

} // namespace

void runTransfer() {
  transferOutcome = TransferOutcome{};
  if (config.comPort == 0) {
    processReceivedMail();
    return;
  }
  int runResult = startModem();
  if (!transferOutcome.modemProblem.empty()) {
    transferOutcome.itemsPending = jobPending();
    processReceivedMail();
    return;
  }
  if (runFlags.traceReceived) {
    lastFileName = paths.traceFile;
    traceHandle = dosOpen(paths.traceFile, DosMode::Append);
  }
  for (;;) {
    if (runResult == resultOk) runResult = connection();
    if (runResult == quietEnd) break;
    if (runResult > 0 && runFlags.stayOnline) {
      showReportedNotice(closingMessage(runResult));
      hangUp();
      closeWindow();
      // What came before the loss is written out now, not only once the
      // carrier is back, which may take hours.
      processReceivedMail();
      // A modem unplugged or a device server gone: the port is opened and
      // the modem checked anew, so that a run that stays on line goes on
      // once the modem is back, and ends when it is not.
      runResult = resultOk;
      if (serialPortLost()) {
        closeSerialPort();
        runResult = startModem();
      }
      continue;
    }
    transferOutcome.closingResult = runResult;
    showError(closingMessage(runResult));
    break;
  }
  if (traceHandle > 0) dosClose(traceHandle);
  traceHandle = 0;
  closeSerialPort();
  transferOutcome.itemsPending = jobPending();
  if (!runFlags.batchMode)
    showNoticeFor(msg(132) + std::to_string(transferOutcome.itemsSent) + msg(133) +
                      std::to_string(transferOutcome.messagesReceived),
                  tallyTenths);
  processReceivedMail();
}
