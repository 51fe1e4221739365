// Test start: the headless screen, a virtual clock and a fresh Corvanel home
// in a temporary directory, so no test touches the terminal or the user's files.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/video.h"

int main(int argc, char **argv) {
  char tmpl[] = "/tmp/corvanel-test-XXXXXX";
  std::string home = mkdtemp(tmpl);
  setenv("CORVANEL_HOME", home.c_str(), 1);
  setenv("CORVANEL_DRIVE_D", home.c_str(), 1);
  videoStart(true);
  hostClockSetVirtual(true);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::string cmd = "rm -rf '" + home + "'";
  if (std::system(cmd.c_str()) != 0) rc = rc ? rc : 0;
  return rc;
}
