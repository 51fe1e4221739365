// Menu 4: item 5 opens the modem information box over the menu, the items
// of the transfer issue do nothing yet, and the menu window closes.
#include "mailstore/transmenu.h"
#include "tests/link/linkfix.h"
#include "ui/menu.h"

class TransMenuTest : public LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    messages.menuTable[3] = {"#TRANS", "Send",       "Collect", "Address book",
                             "Log",    "Modem info", "On line", ""};
    // As the menu bar opens a pull-down menu.
    windows.currentLevel = 0;
    topWindow().row = 3;
    topWindow().col = 30;
  }
};

TEST_F(TransMenuTest, ItemFiveShowsTheModemBoxOverTheMenu) {
  modemScript.answers["ATI7"] = {"ATI7\r\n12AB34CD\r\nOK\r\n"};
  modemScript.answers["ATS44?"] = {"ATS44?\r\n96\r\nOK\r\n"};
  int levelShown = -1;
  std::string firstLine;
  modemScript.onCommand = [&](const std::string &command) {
    if (command != "ATS44?") return;
    levelShown = windows.currentLevel;
    firstLine = trimRight(screenText(topWindow().row, topWindow().col, topWindow().width));
    headlessPushKey("\x1B");
  };
  headlessPushKey("M"); // the hot letter of item 5
  transmissionMenu();
  EXPECT_EQ(levelShown, 1);
  EXPECT_EQ(firstLine, "<55>Erika Muster");
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_FALSE(port.isOpen);
}

TEST_F(TransMenuTest, OtherItemsAndEscRunNothing) {
  for (const char *key : {"S", "C", "L", "O", "\x1B"}) {
    windows.currentLevel = 0;
    headlessPushKey(key);
    transmissionMenu();
    EXPECT_EQ(windows.currentLevel, -1) << key;
    EXPECT_EQ(port.openedPort, 0) << key;
  }
}
