// The host printer: a printer port spools the printout to a temporary file
// and pipes it to the print command when it is closed, so that a slow or
// failing command never stops the program in the middle of a printout and its
// exit status can be reported; other names are files in the DOS view.
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "platform/video.h"

extern char **environ;

namespace {

constexpr int stoppedByUser = -2; // the print command was ended by a stop key

struct PrinterState {
  FILE *spool = nullptr; // printer port: the printout collected so far
  int handle = 0;        // file device: its DOS handle
};
PrinterState printer;
std::string commandMessage; // see printerTakeCommandMessage

// The first line of the file that is not blank, without the blanks around it.
std::string firstLineSaid(FILE *said) {
  char line[256];
  std::rewind(said);
  while (std::fgets(line, sizeof line, said)) {
    std::string text = line;
    size_t from = text.find_first_not_of(" \t\r\n"), to = text.find_last_not_of(" \t\r\n");
    if (from != std::string::npos) return text.substr(from, to - from + 1);
  }
  return "";
}

// Drops a printout that an error left open (its file was closed by the error
// handler's dosCloseAll, so only the spool is ours to close).
void dropPrintout() {
  if (printer.spool) std::fclose(printer.spool);
  printer = PrinterState();
}

// Waits for the print command, its own process group, and for the input at
// once: the wait sleeps until the command ends or a key comes (a kernel
// without pidfds has it look every 50 ms). A stop asked for kills the group.
// The exit status, or -1.
int waitForPrintCommand(pid_t pid, bool (*stopAsked)()) {
  int ended = int(syscall(SYS_pidfd_open, pid, 0)), status = 0, result;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (done < 0 && errno != EINTR) {
      result = -1;
      break;
    }
    if (stopAsked()) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = stoppedByUser;
      break;
    }
    hostWaitWith(ended, ended >= 0 ? -1 : 50);
  }
  if (ended >= 0) close(ended);
  return result;
}

// Runs the print command with the spool on its standard input, its output
// thrown away (it must not write over the screen) and its error output into
// `said`. Returns the exit status, -1 when the shell could not be started,
// stoppedByUser after a stop.
int runPrintCommand(FILE *spool, FILE *said, bool (*stopAsked)()) {
  const char *command = std::getenv("CORVANEL_PRINT");
  if (!command || !*command) command = "lp";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(spool), 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(said), 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(command),
                  nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc != 0 ? -1 : waitForPrintCommand(pid, stopAsked);
}

} // namespace

bool printerIsPort(const std::string &device) {
  std::string name;
  for (char c : device) {
    if (c == '.' || c == ':') break;
    name.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
  }
  return name == "PRN" || name == "LPT1" || name == "LPT2" || name == "LPT3";
}

void printerOpen(const std::string &device) {
  dropPrintout();
  commandMessage.clear();
  if (!printerIsPort(device)) {
    printer.handle = dosOpen(device, DosMode::Write);
    return;
  }
  printer.spool = std::tmpfile();
  if (!printer.spool) raiseError(errorCodeFromErrno(errno));
}

void printerWrite(const std::string &text) {
  if (!printer.spool) { // a file device gets the code page 437 bytes
    printerControl(text);
    return;
  }
  std::string out;
  size_t from = 0;
  for (size_t tab; (tab = text.find('\t', from)) != std::string::npos; from = tab + 1)
    out += videoTextUtf8(text.substr(from, tab - from)) + '\t';
  printerControl(out + videoTextUtf8(text.substr(from)));
}

void printerControl(const std::string &bytes) {
  if (printer.handle) {
    dosWrite(printer.handle, bytes);
  } else if (printer.spool) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), printer.spool) != bytes.size())
      raiseError(errorCodeFromErrno(errno));
  }
}

void printerClose(bool (*stopAsked)()) {
  if (printer.handle) {
    int handle = printer.handle;
    printer.handle = 0;
    dosClose(handle);
    return;
  }
  if (!printer.spool) return;
  FILE *spool = printer.spool, *said = std::tmpfile();
  printer.spool = nullptr;
  int status = -1;
  if (said && std::fflush(spool) == 0 && std::fseek(spool, 0, SEEK_SET) == 0)
    status = runPrintCommand(spool, said, stopAsked);
  std::fclose(spool);
  if (said) {
    if (status != 0 && status != stoppedByUser) commandMessage = firstLineSaid(said);
    std::fclose(said);
  }
  if (status == stoppedByUser) return;
  // The shell says 126 and 127 for a command it cannot run or find.
  if (status < 0 || status == 126 || status == 127) raiseError(68);
  if (status != 0) raiseError(25);
}

std::string printerTakeCommandMessage() {
  std::string said;
  said.swap(commandMessage);
  return said;
}
