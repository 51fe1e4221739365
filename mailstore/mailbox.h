#pragma once
// The mailbox files: one spool file per sender (the last 8 characters of its
// address + ".MMR" in the program directory) holding one record per message,
// each a 4-byte little-endian length (0 while the message is still arriving)
// and the message header line followed by the received data.
#include <cstdint>
#include <string>

struct ReceivedPacket;

enum RecordResult { recordReady = 0, recordOpen = 1, recordDamaged = 2, recordSkipped = 3 };

// The message that readMailboxRecord found.
struct MessageInfo {
  std::string sender, recipient, dateText, timeText;
  std::string targetPath;     // where the content is to be written
  std::string receivedName;   // the name as received when targetPath holds a substitute
  int32_t recordPosition = 0; // the record's length field in the mailbox file
  int32_t bodyPosition = 0;   // the content's place in the mailbox file
  int32_t bodyLength = 0;
};
inline MessageInfo messageInfo;

// The mailbox file of a sender: programDir + its last 8 characters + ".MMR".
std::string mailboxPath(const std::string &sender);
// Files one received packet in its sender's mailbox; status 1 (more follows)
// or 3 (the last packet of the message, which completes the record). While
// another run on the same home fills a message of that sender open in the
// mailbox, this run's packets go to a side file of the sender instead
// ("12AB34~1.MMR"), which the mail processing reads like any mailbox file.
void appendToMailbox(const ReceivedPacket &packet, int status);
// Reads the record at `position` of the open mailbox file `file`. Ready fills
// messageInfo; skipped moves `position` to the next record (to the end of the
// file when what is left is nothing but the rest of a write cut short). A
// record that cannot be written out (cut, or its header invalid) is reported
// (message 162 or 70) and marked done, so that it is reported once.
RecordResult readMailboxRecord(int file, int32_t &position);
// Marks the record at `recordPosition` done: 00h over its first data byte.
void markRecordDone(int file, int32_t recordPosition);
// Closes the sender's open message, when its mailbox has one, marked as cut:
// a packet of it was lost, so it is skipped instead of written out. A message
// that another run is filling is left to it.
void cutOpenMessage(const std::string &sender);
// Forgets the claims of the messages this run was filing, whose handles the
// error handler has closed with every other file (their numbers go to other
// files next); the open messages stay in their files, claimed by nobody.
void forgetFilingClaims();
// Rewrites the mailbox file `path`, open as `file`, whose chain of records is
// damaged at `damage` (readMailboxRecord gave recordDamaged there), keeping
// every record before and every complete record behind the damage; `file` is
// then the repaired file, open for reading and writing. `locked` says that
// `file` holds the mailbox's lock and is to hold it again after; else the
// repair takes the lock for itself, so that a run filing packets meanwhile
// does not lose them to the repaired file, and repairs only when the damage
// is still there. True when damaged bytes were dropped.
bool repairMailbox(int &file, const std::string &path, long damage, bool locked);
