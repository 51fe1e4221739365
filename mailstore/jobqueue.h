#pragma once
// The small text files around a transfer: the job queue (one line
// "destination,file" per item), the traffic log, the id file of the senders
// trusted with program files, and the swap file that holds the editor's text
// while memory is short.
#include <string>
#include <vector>

// Appends one line destination + "," + file to the job file per file, in order.
void appendJobLines(const std::string &destination, const std::vector<std::string> &files);
// A pending line of the job file that this run has claimed for sending:
// while the claim is held, another run on the same home passes the line over
// and never deletes the file. The claim is an open handle of the job file.
struct JobClaim {
  int handle = 0;
  long offset = 0; // of the line in the job file
  std::string destination, filePart;
};
// Claims the first pending line (destination above "0", file part above "!")
// that no other run has claimed. False when there is none; a job file with no
// pending line left is then deleted (one of 10 bytes or less is neither read
// nor deleted).
bool claimNextJob(JobClaim &job);
// Marks the claimed line sent, "!" over its first byte, and ends the claim.
void markJobSent(JobClaim &job);
// Ends the claim and leaves the line pending.
void releaseJob(JobClaim &job);
// True when the job file holds a pending line.
bool jobPending();
// Appends "DD.MM.YY,hh:mm:ss,from,to,what" to the log, each of the three
// through lineField().
void appendLogEntry(const std::string &from, const std::string &to, const std::string &what);
// Deletes the log as the user was shown it, its first `shownBytes` bytes:
// lines another run on the same home logged since then are kept, as the
// new log.
void deleteLogAsShown(long shownBytes);
// Text from outside (a sender or recipient field, a file name) as one field
// of a line of comma-separated fields: control bytes and commas become "?",
// so it can neither end the line nor add a field.
std::string lineField(const std::string &text);
// True when the id file exists and the sender's address ends with one of its
// entries (each reduced to its hex digits; an entry of fewer than 8, the
// modem's identity, lists nobody).
bool senderListed(const std::string &sender);
// Moves the text lines to the swap file when free string memory is short.
void swapOutText();
// Brings swapped-out text lines back and deletes the swap file.
void restoreSwappedText();

// Below this much free string memory the text is swapped out.
constexpr long swapThreshold = 16384;
