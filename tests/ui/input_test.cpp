// Keys and clicks as one stream of key values, with and without a mouse.
#include <csignal>
#include <unistd.h>

#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "tests/support/screenfix.h"

namespace {

class InputTest : public ScreenTest {};

TEST_F(InputTest, ClicksBecomeKeyCodes) {
  headlessPushLeftClick(4, 17);
  headlessPushRightClick();
  headlessPushKey("a");
  pollInput();
  EXPECT_EQ(input.KeyBuffer, std::string(1, LeftClick));
  EXPECT_EQ(input.mouseRow, 4);
  EXPECT_EQ(input.mouseCol, 17);
  pollInput();
  EXPECT_EQ(input.KeyBuffer, std::string(1, RightClick));
  pollInput(); // nothing typed after a click is lost
  EXPECT_EQ(input.KeyBuffer, "a");
  pollInput();
  EXPECT_TRUE(input.KeyBuffer.empty());
}

TEST_F(InputTest, WithoutAMouseOnlyKeysArrive) {
  input.mousePresent = false;
  input.mouseRow = 2;
  input.mouseCol = 3;
  headlessPushLeftClick(9, 9);
  headlessPushRightClick();
  headlessPushKey(extendedKey(59));
  waitKey();
  EXPECT_EQ(input.KeyBuffer, extendedKey(59));
  EXPECT_EQ(input.mouseRow, 2); // the dropped click moved nothing
  EXPECT_EQ(input.mouseCol, 3);
  showMousePointer();
  EXPECT_FALSE(input.pointerShown);
}

// The wheel and a new terminal size reach only the loops that ask for them: a
// turn of the wheel must not answer "any key" or stop a transfer.
TEST_F(InputTest, HostEventsOnlyForTheLoopsThatAskForThem) {
  headlessPushWheel(true);
  headlessPushResize();
  headlessPushKey("a");
  waitKey();
  EXPECT_EQ(input.KeyBuffer, "a");
  headlessPushWheel(false);
  headlessPushWheel(true);
  headlessPushResize();
  waitKey(true);
  EXPECT_EQ(input.KeyBuffer, extendedKey(WheelUp));
  pollInput(true);
  EXPECT_EQ(input.KeyBuffer, extendedKey(WheelDown));
  pollInput(true);
  EXPECT_EQ(input.KeyBuffer, extendedKey(ScreenResized));
  input.mousePresent = false; // without a mouse no wheel either
  headlessPushWheel(true);
  pollInput(true);
  EXPECT_TRUE(input.KeyBuffer.empty());
}

TEST_F(InputTest, WaitKeyShowsThePointerOnlyWhileItWaits) {
  headlessPushKey("x");
  waitKey();
  EXPECT_EQ(input.KeyBuffer, "x");
  EXPECT_FALSE(input.pointerShown);
  EXPECT_THROW(waitKey(), HeadlessInputExhausted); // stopped while it waits
  EXPECT_TRUE(input.pointerShown);
}

// Bytes waiting on the serial port must not wake a wait for a key: the wait
// would return at once, find no key and go round again at full speed.
TEST_F(InputTest, WaitKeyIsNotWokenBySerialData) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1); // a byte waiting on the "port"
  hostWatchDescriptor(fds[0]);
  EXPECT_THROW(waitKey(), HeadlessInputExhausted); // blocks (here: stops) instead of spinning
  EXPECT_TRUE(hostWait(0));                        // other waits still see the port
  hostWatchDescriptor(-1);
  close(fds[0]);
  close(fds[1]);
}

// An unattended run: a wait for a key without a limit finds Esc, as nobody can
// press one. Once a stop signal came, every wait returns at once and every
// poll finds Esc (the run winds down as after Esc), and the first poll says
// why on stderr.
TEST_F(InputTest, UnattendedRunsFindEscWhenNobodyAnswersAndAfterAStop) {
  messages.texts[137] = "Stop requested";
  runFlags.reportLines = true;
  hostStartUnattended();
  waitKey();
  EXPECT_EQ(input.KeyBuffer, "\x1b");
  pollInput();
  EXPECT_EQ(input.KeyBuffer, "");
  EXPECT_EQ(hostEndRequested(), EndRequest::None);

  headlessPushKey("a");
  testing::internal::CaptureStderr();
  std::raise(SIGTERM);
  EXPECT_EQ(hostEndRequested(), EndRequest::Stop);
  double before = hostSecondsSinceMidnight();
  EXPECT_TRUE(hostWait(5000));
  EXPECT_EQ(hostSecondsSinceMidnight(), before);
  for (int i = 0; i < 3; i++) {
    pollInput();
    EXPECT_EQ(input.KeyBuffer, "\x1b");
  }
  std::string lines = testing::internal::GetCapturedStderr();
  runFlags.reportLines = false;
  headlessClearInput();
  EXPECT_EQ(lines.size() - lines.find(" Stop requested\n"), 16u) << lines;
  EXPECT_EQ(lines.find("Stop"), lines.rfind("Stop")) << lines;
  EXPECT_EQ(hostEndRequested(), EndRequest::None);
}

} // namespace
