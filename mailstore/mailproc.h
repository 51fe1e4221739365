#pragma once
// Incoming mail processing: writes every complete message of the mailbox
// files out as a file in the program directory, marks it done, deletes the
// finished mailbox files, and offers the files just written.
#include <string>
#include <vector>

#include "mailstore/mailbox.h"

constexpr int createdFilesLimit = 100;
constexpr int mailboxDeleteLimit = 50;

// A mailbox file whose processing is finished, and its stamp as it was left.
struct FinishedMailbox {
  std::string path, stamp;
};

struct MailProcessing {
  std::vector<std::string> createdFiles;          // written from the current mailbox
  std::vector<FinishedMailbox> mailboxDeleteList; // mailbox files to delete at the end
  bool processingCancelled = false;               // Esc in the overwrite question
  bool mailboxFound = false; // the last processing found a mailbox file (collect asks)
};
inline MailProcessing mailProcessing;

// Processes all mailbox files; false when there was none at all (also left in
// mailProcessing.mailboxFound, as the transfer run drops the result).
bool processReceivedMail();
// Writes the message out of the open mailbox file and marks its record done;
// false when it was left as it is (Esc, or no other name for a file that the
// user would not overwrite).
bool extractMessage(int file, const MessageInfo &info);
// The list of files just written, from which the user may open one; true when
// a file was opened.
bool showCreatedFiles();
