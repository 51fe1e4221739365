// The wait for a key after an external program, on a pseudo-terminal that
// stands in for the user's terminal.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/input.h"
#include "platform/process.h"

namespace {

// What the program wrote to the terminal within ms milliseconds.
std::string terminalOutput(int master, int ms) {
  std::string out;
  char buffer[256];
  pollfd p = {master, POLLIN, 0};
  while (poll(&p, 1, ms) > 0) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, size_t(n));
    ms = 100;
  }
  return out;
}

// A pseudo-terminal: the terminal's side (master) and the program's (tty).
void openPty(int &master, int &tty) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  tty = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
}

TEST(ProgramWait, AClickEndsItLikeAKey) {
  int master = -1, tty = -1;
  ASSERT_NO_FATAL_FAILURE(openPty(master, tty));
  auto wait = std::async(std::launch::async, [tty] { hostWaitTerminalKey(tty); });
  // The terminal is asked to report clicks while the wait lasts.
  std::string before = terminalOutput(master, 2000);
  EXPECT_NE(before.find("\x1b[?1000h"), std::string::npos) << before;
  EXPECT_NE(before.find("\x1b[?1006h"), std::string::npos) << before;
  // A left click (press and release) as the terminal reports it.
  const std::string click = "\x1b[<0;12;5M\x1b[<0;12;5m";
  ASSERT_EQ(write(master, click.data(), click.size()), ssize_t(click.size()));
  bool ended = wait.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!ended) { // free the waiting thread
    ASSERT_EQ(write(master, "x", 1), 1);
  }
  EXPECT_TRUE(ended) << "the click did not end the wait";
  wait.get();
  std::string after = terminalOutput(master, 200);
  EXPECT_NE(after.find("\x1b[?1000l"), std::string::npos) << "mouse reports stay on: " << after;
  // The whole report was taken: nothing of it is left for the program.
  pollfd p = {tty, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  close(tty);
  close(master);
}

// SIGTERM while the wait lasts (nobody at the terminal) ends it: the program
// is asked to end and must not wait for a key that never comes.
TEST(ProgramWait, AnEndRequestEndsIt) {
  int master = -1, tty = -1;
  ASSERT_NO_FATAL_FAILURE(openPty(master, tty));
  hostCatchEndSignals();
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  std::thread wait([&] {
    hostWaitTerminalKey(tty);
    ended.set_value();
  });
  terminalOutput(master, 2000); // the wait has begun: it asked for clicks
  pthread_kill(wait.native_handle(), SIGTERM);
  bool stopped = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!stopped) { // free the waiting thread
    ASSERT_EQ(write(master, "x", 1), 1);
  }
  wait.join();
  EXPECT_TRUE(stopped) << "the wait went on after SIGTERM";
  EXPECT_EQ(hostEndRequested(), EndRequest::Stop);
  headlessClearInput();
  close(tty);
  close(master);
}

} // namespace
