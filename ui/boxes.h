#pragma once
// Notice, error and yes/no boxes on the window stack.
#include <string>

struct BoxAnswer {
  bool answerYes = false;
  bool cancelled = false;
};
inline BoxAnswer boxAnswer;

// Opens a one-line notice at line 12; the caller closes it with closeWindow().
void showNotice(const std::string &text);
// The same at another line, for a notice that others open in turn beside it.
void showNoticeAt(const std::string &text, int line);
// A notice that marks a step of a transfer: also reported (reportLine).
void showReportedNotice(const std::string &text);
// With runFlags.reportLines (an unattended run that no one watches): writes the
// text as one line on standard error, after the local date and time, so that
// cron mail and the journal keep it. Nothing otherwise.
void reportLine(const std::string &text);
// A notice that closes by itself after the given tenths of a second, or
// earlier at a key or a click, which it leaves to whatever reads next. A
// change of the terminal's size leaves it open.
void showNoticeFor(const std::string &text, int tenths);
// Error box at line 11 in the error colour: beeps, waits for a key (2 s in batch
// mode; not at all when it is reported and there is no screen), closes. The
// text is reported.
void showError(const std::string &text);
// Question with Yes/No buttons; sets boxAnswer and returns answerYes. The
// question is reported (an unattended run answers it with Esc).
bool askYesNo(const std::string &question, bool yesFocused);
// A tone of the given frequency for one tick while sound is on (a terminal bell).
void beep(int frequency);
