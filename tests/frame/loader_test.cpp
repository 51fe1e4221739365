// The message and menu file loader on small fixture files.
#include <gtest/gtest.h>

#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/resources.h"
#include "platform/error.h"
#include "tests/support/files.h"

namespace {

// A complete small file: messages, the bar, nine lists and the marker.
std::string smallFile(const std::string &messagesPart, const std::string &marker = "END") {
  // The first line end closes the last message, the second is the empty line that ends the
  // messages.
  std::string f = messagesPart + "\r\n\r\n";
  const char *bar[] = {"16,Quit",     "33,File",  "18,Edit",    "48,Block",
                       "20,Transfer", "31,Setup", "25,Programs"};
  for (const char *b : bar) f += std::string(b) + "\r\n";
  for (int n = 0; n < 9; n++) f += "#L" + std::to_string(n) + "\r\nFirst\r\nSecond\r\n\r\n";
  return f + marker + "\r\n";
}

// load goes through a file because loadResourceFile takes its input from paths.messageFile; the
// result lands in messages. The return value tells whether the layout was right, while a file that
// is missing or ends early raises a ProgramError instead.
class LoaderTest : public ::testing::Test {
protected:
  void SetUp() override { paths.messageFile = "C:\\TEST.MSG"; }
  bool load(const std::string &bytes) {
    writeDosFile(paths.messageFile, bytes);
    return loadResourceFile();
  }
};

TEST_F(LoaderTest, MessagesBarAndLists) {
  ASSERT_TRUE(load(smallFile("One, with \"quotes\"\r\nTwo")));
  EXPECT_EQ(msg(1), "One, with \"quotes\"");
  EXPECT_EQ(msg(2), "Two");
  EXPECT_EQ(msg(3), "");
  EXPECT_EQ(messages.menuBarText, " Quit File Edit Block Transfer Setup Programs");
  // The column just behind a title, counted from 1: the blank and "Quit" fill 1 to 5, which gives
  // 6, and " File" adds 5 more.
  EXPECT_EQ(messages.menuEndColumn[0], 6);
  EXPECT_EQ(messages.menuEndColumn[1], 11);
  // Each key code becomes one character: 16 is 10 hexadecimal, 33 is 21.
  EXPECT_EQ(messages.menuHotKeys, std::string("\x10\x21\x12\x30\x14\x1f\x19"));
  EXPECT_EQ(messages.menuTable[8][0], "#L8");
  EXPECT_EQ(messages.menuTable[8][2], "Second");
  EXPECT_EQ(messages.menuTable[8][3], "");
}

TEST_F(LoaderTest, FieldRules) {
  std::string f = smallFile("M");
  // List 0 gets a quoted item with a comma, the same unquoted, and a blank-led field.
  f.replace(f.find("#L0\r\nFirst\r\nSecond"), 18,
            "#L0\r\n\"Save, then quit\"\r\nSave, then quit\r\n   Padded");
  ASSERT_TRUE(load(f));
  // Quotes keep the comma inside the item. Without them the comma splits the line into two items,
  // and leading blanks are dropped, so three lines yield four items.
  const auto &l = messages.menuTable[0];
  EXPECT_EQ(l[1], "Save, then quit");
  EXPECT_EQ(l[2], "Save");
  EXPECT_EQ(l[3], "then quit");
  EXPECT_EQ(l[4], "Padded");
  EXPECT_EQ(l[5], "");
}

TEST_F(LoaderTest, EmptyTopicLineStillReadsItems) {
  std::string f = smallFile("M");
  // The topic is read whatever it holds; an empty line ends a list only where an item is expected.
  f.replace(f.find("#L3"), 3, "");
  ASSERT_TRUE(load(f));
  EXPECT_EQ(messages.menuTable[3][0], "");
  EXPECT_EQ(messages.menuTable[3][1], "First");
}

TEST_F(LoaderTest, EmptySecondLineYieldsOnlyMessageOne) {
  ASSERT_TRUE(load(smallFile("Only")));
  EXPECT_EQ(msg(1), "Only");
  for (int k = 2; k <= messageCount; k++) EXPECT_EQ(msg(k), "") << k;
}

TEST_F(LoaderTest, BadEndsAreReported) {
  // The marker has to match exactly: neither small letters nor a trailing blank will do.
  EXPECT_FALSE(load(smallFile("M", "end")));
  EXPECT_FALSE(load(smallFile("M", "END ")));
  std::string tooMany = smallFile("M");
  tooMany.replace(tooMany.find("First"), 5, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  EXPECT_FALSE(load(tooMany)); // eleven items in one list
  std::string cut = smallFile("M");
  // The file now ends after list 4, so reading the topic of list 5 runs past the end.
  cut.resize(cut.find("#L5"));
  try {
    load(cut);
    FAIL() << "a file that ends before the marker must raise 62";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 62);
  }
}

TEST_F(LoaderTest, MissingFileRaisesFileNotFound) {
  paths.messageFile = "C:\\NOFILE.MSG";
  try {
    loadResourceFile();
    FAIL();
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(lastFileName, "C:\\NOFILE.MSG");
  }
}

// Both shipped files load with every message, the bar and the nine lists.
TEST(ShippedMessageFiles, LoadCompletely) {
  for (const char *name : {"C:\\TZR-E.MSG", "C:\\TZR-D.MSG"}) {
    paths.messageFile = name;
    ASSERT_TRUE(loadResourceFile()) << name;
    for (int k = 1; k <= 104; k++) EXPECT_FALSE(msg(k).empty()) << name << " message " << k;
    for (const auto &e : messages.menuBar) EXPECT_FALSE(e.title.empty()) << name;
    const int counts[9] = {7, 5, 5, 6, 10, 10, 5, 3, 4};
    for (int n = 0; n < 9; n++) {
      // Items start at index 1 behind the topic and the count stops at the first empty entry, so a
      // list of ten needs an empty entry 11 behind it.
      int items = 0;
      while (!messages.menuTable[size_t(n)][size_t(items + 1)].empty()) items++;
      EXPECT_EQ(items, counts[n]) << name << " list " << n;
    }
  }
}

} // namespace
