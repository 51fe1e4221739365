// External programs on the host: fork and exec of the command interpreter with
// the terminal handed over. Corvanel ignores Ctrl+C and Ctrl+\ while it waits,
// so that they reach the program and not the client.
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

struct FreeMemory {
  long program = 589824; // what a plain DOS machine leaves for a program
  long data = 60000;
};
FreeMemory freeMemory;

void writeString(int fd, const std::string &bytes) {
  hostWriteAll(fd, bytes.data(), bytes.size());
}

// Black on light grey, as the PC shows the client's notes over a program's screen.
std::string noteOnTerminal(const std::string &text) {
  return "\x1b[30;47m" + videoTextUtf8(text) + "\x1b[0m";
}

} // namespace

void hostWaitTerminalKey(int tty) {
  termios saved;
  if (tcgetattr(tty, &saved) != 0) return;
  // Clicks are reported while the wait lasts (a terminal without a mouse
  // ignores the request), so that a click ends it as a key does.
  writeString(tty, "\x1b[?1000h\x1b[?1006h");
  termios raw = saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &raw);
  char buffer[64];
  // An end request (SIGTERM: nobody may be at the terminal) ends it too.
  while (hostEndRequested() == EndRequest::None && read(tty, buffer, 1) < 0 && errno == EINTR) {
  }
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 1; // what follows within 0.1 s belongs to the same key
  tcsetattr(tty, TCSANOW, &raw);
  while (read(tty, buffer, sizeof buffer) > 0) {
  }
  writeString(tty, "\x1b[?1006l\x1b[?1000l");
  tcsetattr(tty, TCSANOW, &saved);
}

namespace {

// Headless: the texts go into the cell buffer and the key comes from the queue.
void writeHeadless(const std::string &text, int line0, int col0) {
  for (size_t i = 0; i < text.size(); i++) videoPut(line0, col0 + int(i), uint8_t(text[i]), 0x70);
}

void waitHeadlessKey() {
  HostEvent ev;
  for (;;) {
    hostWait(-1);
    if (hostNextEvent(ev) && ev.kind != HostEvent::None) return;
  }
}

// Makes process group pgrp the terminal's foreground group (SIGTTOU would
// stop a background caller).
void giveTerminal(int tty, pid_t pgrp) {
  if (tty < 0) return;
  struct sigaction ignore = {}, old;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(tty, pgrp);
  sigaction(SIGTTOU, &old, nullptr);
}

// Starts the interpreter in a child and waits for it; the exit status. On a
// terminal the child runs as the foreground process group, so that Ctrl+C,
// Ctrl+\ and the job control of a shell concern it alone; the terminal is
// taken back afterwards, whatever the child left behind. A child that stops
// is continued: nobody else could. When Corvanel is asked to end meanwhile,
// the child gets SIGHUP (which ends an interactive shell too).
int runChild(const std::string &command, const std::string &hostDir, int tty) {
  struct sigaction ignore = {}, oldInt, oldQuit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  std::string shell = hostCommandInterpreter();
  pid_t pid = fork();
  if (pid == 0) {
    if (tty >= 0) setpgid(0, 0);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ}) signal(sig, SIG_DFL);
    close_range(3, ~0U, 0); // the serial port and open files stay with the client
    // A directory that cannot be entered leaves the program where Corvanel is.
    [[maybe_unused]] int entered = chdir(hostDir.c_str());
    if (command.empty())
      execl(shell.c_str(), shell.c_str(), static_cast<char *>(nullptr));
    else
      execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    if (tty >= 0) {
      setpgid(pid, pid);
      giveTerminal(tty, pid);
    }
    pid_t target = tty >= 0 ? -pid : pid;
    bool endPassedOn = false;
    for (;;) {
      if (!endPassedOn && hostEndRequested() != EndRequest::None) {
        endPassedOn = true;
        kill(target, SIGHUP);
        kill(target, SIGCONT);
      }
      pid_t done = waitpid(pid, &status, WUNTRACED);
      if (done < 0 && errno == EINTR) continue;
      if (done == pid && WIFSTOPPED(status)) {
        kill(target, SIGCONT);
        continue;
      }
      break;
    }
    giveTerminal(tty, getpgrp());
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (pid < 0) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

} // namespace

std::string hostCommandInterpreter() {
  for (const char *name : {"COMSPEC", "SHELL"}) {
    const char *value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/bin/sh";
}

int hostRunCommand(const std::string &command, const std::string &hostDir, const std::string &note,
                   const std::function<std::string(int status)> &pauseFor) {
  bool headless = videoHeadless();
  int tty = headless ? -1 : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  videoSuspend();
  if (headless && !note.empty()) writeHeadless(note, 0, 0);
  if (tty >= 0)
    writeString(tty, "\x1b[0m\x1b[H\x1b[2J" + (note.empty() ? "" : noteOnTerminal(note) + "\r\n"));
  int status = runChild(command, hostDir, tty);
  // Nobody waits for a key once Corvanel is asked to end.
  bool ending = hostEndRequested() != EndRequest::None;
  std::string pauseText = status >= 0 && !ending ? pauseFor(status) : "";
  if (!pauseText.empty()) {
    int col0 = std::max(0, 79 - int(pauseText.size()));
    if (headless) {
      writeHeadless(pauseText, videoLines() - 1, col0);
      waitHeadlessKey();
    } else if (tty >= 0) {
      writeString(tty, "\x1b[999;" + std::to_string(col0 + 1) + "H" + noteOnTerminal(pauseText));
      hostWaitTerminalKey(tty);
    }
  }
  if (tty >= 0) close(tty);
  videoResume();
  videoInvalidate();
  if (status < 0) raiseError(7);
  return status;
}

std::string hostShellQuote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

long hostFreeProgramMemory() {
  return freeMemory.program;
}
long hostFreeDataMemory() {
  return freeMemory.data;
}

void hostSetFreeMemory(long program, long data) {
  freeMemory.program = program;
  freeMemory.data = data;
}
