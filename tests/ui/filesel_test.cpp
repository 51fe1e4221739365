// The file selector and the save-name question on a directory tree in the
// test's home (drive C:).
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "tests/ui/keyscript.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/filesel.h"

namespace {

// C:\MAIL: A.TXT B.TXT X.DOC Q.MMR R.MMR and SUB\S.TXT; C:\A: G.TXT and B\F.TXT;
// C:\ONLY: empty; C:\MANY: 120 text files; C:\DEEPDIR1\DEEPDIR2\DEEPDIR3: NOTE.TXT.
void makeTree() {
  // MAIL is the first directory made below, so finding it stands for the whole tree, and a tree
  // from an earlier call is kept as it is.
  if (directoryExists("C:\\MAIL")) return;
  // Each parent stands before its children, so no directory is asked for before the one that holds
  // it.
  for (const char *d :
       {"C:\\MAIL", "C:\\MAIL\\SUB", "C:\\A", "C:\\A\\B", "C:\\ONLY", "C:\\MANY", "C:\\DEEPDIR1",
        "C:\\DEEPDIR1\\DEEPDIR2", "C:\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3"})
    dosMakeDir(d);
  writeDosFile("C:\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\NOTE.TXT", "text\r\n");
  for (const char *f :
       {"C:\\MAIL\\A.TXT", "C:\\MAIL\\B.TXT", "C:\\MAIL\\X.DOC", "C:\\MAIL\\Q.MMR",
        "C:\\MAIL\\R.MMR", "C:\\MAIL\\SUB\\S.TXT", "C:\\A\\G.TXT", "C:\\A\\B\\F.TXT"})
    writeDosFile(f, "text\r\n");
  // F0.TXT to F119.TXT are 20 more than the hundred entries a list may hold.
  for (int i = 0; i < 120; i++) writeDosFile("C:\\MANY\\F" + std::to_string(i) + ".TXT", "");
}

// The tree is built once and shared by the tests, while messages, flags, configuration and the
// current file name are set afresh before each test, because selectFile reads them and changes
// some of them.
class FileSelectorTest : public ScreenTest {
protected:
  static void SetUpTestSuite() { makeTree(); }
  void SetUp() override {
    ScreenTest::SetUp();
    messages = MessageTable();
    messages.texts[76] = "No file matches";
    // The texts given here are the ones the tests look for on the screen, so their lengths matter:
    // "Directory: " is read back as 11 characters.
    messages.texts[77] = "Directory: ";
    runFlags = RunFlags();
    config = ConfigRecord();
    config.textDirectory = "C:\\";
    configDirty = false;
    // With no current file the list opens on its first item, which the scripts that press Enter
    // straight away rely on.
    textBuffer.currentFileName.clear();
  }
};

// Reads the list that selectFile left in the global ItemList. The first empty entry ends it, so
// leftovers behind that entry are not counted.
std::vector<std::string> shownItems() {
  std::vector<std::string> items;
  for (size_t i = 0; !ItemList[i].empty(); i++) items.push_back(ItemList[i]);
  return items;
}

TEST_F(FileSelectorTest, NamesMasksAndDefaults) {
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    // The last two are the defaults expected in config afterwards, not input.
    std::string result, extension, directory;
    bool dirty;
  } cases[] = {
      {"a directory gets the mask",
       {"C:\\MAIL\\", Enter, Enter},
       "C:\\MAIL\\A.TXT",
       "TXT",
       "C:\\MAIL\\",
       true},
      {"a unique hot letter in the list",
       {"C:\\MAIL\\", Enter, "b"},
       "C:\\MAIL\\B.TXT",
       "TXT",
       "C:\\MAIL\\",
       true},
      {"a name without wildcards at once", {"REPORT.DOC", Enter}, "REPORT.DOC", "DOC", "", true},
      {"a name without extension",
       {"C:\\MAIL\\X", Enter},
       "C:\\MAIL\\X.TXT",
       "TXT",
       "C:\\MAIL\\",
       true},
      {"a dot in the directory is no extension",
       {"D:\\A.B\\X", Enter},
       "D:\\A.B\\X.TXT",
       "TXT",
       "D:\\A.B\\",
       true},
      {"mailbox files leave the default",
       {"c:\\mail\\*.mmr", Enter, Enter},
       "C:\\MAIL\\Q.MMR",
       "TXT",
       "C:\\MAIL\\",
       true},
      {"a typed extension becomes the default",
       {"C:\\MAIL\\*.DOC", Enter, Enter},
       "C:\\MAIL\\X.DOC",
       "DOC",
       "C:\\MAIL\\",
       true},
      {"a wildcard extension does not",
       {"C:\\MAIL\\*.*", Enter, "x"},
       "C:\\MAIL\\X.DOC",
       "TXT",
       "C:\\MAIL\\",
       true},
      {"nothing changed", {"C:\\TZR.TXT", Enter}, "C:\\TZR.TXT", "TXT", "C:\\", false},
      {"esc in the field", {"C:\\MAIL\\", Esc}, "", "TXT", "C:\\", false},
      {"esc in the list keeps the new defaults",
       {"C:\\MAIL\\*.DOC", Enter, Esc},
       "",
       "DOC",
       "C:\\MAIL\\",
       true},
  };
  // Accepting a name rewrites the defaults, so each case starts again from TXT and C:\. That is
  // why C:\TZR.TXT leaves configDirty false: its directory and extension equal the ones already
  // set.
  for (const Case &c : cases) {
    config.defaultExtension = "TXT";
    config.textDirectory = "C:\\";
    configDirty = false;
    pushKeys(c.keys);
    // The first typed key replaces the offered mask, so a script holds the complete new value. The
    // Enter after it ends the field, and later keys go to the list.
    EXPECT_EQ(selectFile("Load: ", "C:\\*.TXT"), c.result) << c.name;
    EXPECT_EQ(config.defaultExtension, c.extension) << c.name;
    EXPECT_EQ(config.textDirectory, c.directory) << c.name;
    EXPECT_EQ(configDirty, c.dirty) << c.name;
    // Level -1 means that no window is open, so Esc has to close the field and the list as well.
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

TEST_F(FileSelectorTest, ListIsSortedAndPlaced) {
  // The script ends with the field's Enter, so the list runs out of keys and throws while still
  // open, which leaves its items and window there to be checked.
  pushKeys({"C:\\MAIL\\", Enter});
  EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted);
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"A.TXT", "B.TXT", "[..]", "[SUB]"}));
  WindowLevel &w = topWindow();
  EXPECT_EQ(windows.currentLevel, 0);
  EXPECT_EQ(w.col, 30);
  // Four entries give 4 / 3 = 1 in integer division, so the window starts on row 10.
  EXPECT_EQ(w.row, 11 - 4 / 3);
  EXPECT_EQ(w.helpTopic, "#FLIST");
}

TEST_F(FileSelectorTest, ListStartsOnTheCurrentFile) {
  textBuffer.currentFileName = "C:\\MAIL\\B.TXT";
  // The second Enter picks without moving, so B.TXT can only come from the list opening on the
  // current file; otherwise A.TXT would be returned.
  pushKeys({"C:\\MAIL\\", Enter, Enter});
  EXPECT_EQ(selectFile("Load: ", ""), "C:\\MAIL\\B.TXT");
}

TEST_F(FileSelectorTest, WalksIntoADirectory) {
  // End goes to the last entry, [SUB]. Entering it brings back the field with the new mask, and
  // there the keys run out.
  pushKeys({"C:\\MAIL\\", Enter, End, Enter});
  EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted);
  EXPECT_EQ(FieldValue, "C:\\MAIL\\SUB\\*.TXT");
  EXPECT_EQ(screenText(9, 19, 11), "Directory: ");
  // The exception left windows open, so the stack is emptied before the selector is started again.
  windows = WindowStack();
  // The third Enter accepts the offered mask for SUB, and "s" is then the unique hot letter of
  // S.TXT.
  pushKeys({"C:\\MAIL\\", Enter, End, Enter, Enter, "s"});
  EXPECT_EQ(selectFile("Load: ", ""), "C:\\MAIL\\SUB\\S.TXT");
  EXPECT_EQ(config.textDirectory, "C:\\MAIL\\SUB\\");
}

// A mask longer than the field (a walk deep down) is offered without its
// directory, and the directory stays: the walk goes on in it.
TEST_F(FileSelectorTest, WalksIntoADirectoryDeeperThanTheField) {
  for (const char *d : {"C:\\LETTERS", "C:\\LETTERS\\Y2026", "C:\\LETTERS\\Y2026\\DECEMBER"})
    if (!directoryExists(d)) dosMakeDir(d);
  writeDosFile("C:\\LETTERS\\Y2026\\DECEMBER\\BRIEF.TXT", "text\r\n");
  // The mask has 31 characters. Should the field ever become that wide, this stops the test
  // instead of letting it pass without covering the long case.
  ASSERT_GT(std::string("C:\\LETTERS\\Y2026\\DECEMBER\\*.TXT").size(), size_t(fileNameWidth));
  pushKeys({Enter, Down, Enter, Enter, Enter}); // [DECEMBER], then BRIEF.TXT
  EXPECT_EQ(selectFile("Load: ", "C:\\LETTERS\\Y2026\\*.TXT"),
            "C:\\LETTERS\\Y2026\\DECEMBER\\BRIEF.TXT");
}

TEST_F(FileSelectorTest, ParentEntry) {
  struct Case {
    const char *name;
    std::string mask;
    std::vector<std::string> keys; // in the list
    std::string next;              // the field's value afterwards
  } cases[] = {
      {"C:\\A\\B", "C:\\A\\B\\*.TXT", {End, Enter}, "C:\\A\\*.TXT"}, // F.TXT [..]
      {"C:\\A", "C:\\A\\*.TXT", {Down, Enter}, "C:\\*.TXT"},         // G.TXT [..] [B]
      {"only the parent: taken at once", "C:\\ONLY\\*.TXT", {}, "C:\\*.TXT"},
      {"no directory part", "*.TXT", {Down, Down, Enter}, "\\*.TXT"}, // in C:\MAIL
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    // Only the mask without a directory depends on this. It lists A.TXT, B.TXT and [..], hence two
    // Downs, and the parent of \MAIL is then offered as \*.TXT without a drive.
    ASSERT_TRUE(dosChangeDir("C:\\MAIL"));
    // Accepts the offered mask; the case's own keys start in the list. For the empty C:\ONLY there
    // are none, as its single entry [..] is taken without asking.
    headlessPushKey(Enter);
    pushKeys(c.keys);
    EXPECT_THROW(selectFile("Load: ", c.mask), HeadlessInputExhausted) << c.name;
    EXPECT_EQ(FieldValue, c.next) << c.name;
    EXPECT_EQ(screenText(9, 19, 11), "Directory: ") << c.name;
    // The current directory outlives the test, so it is put back for the ones that follow.
    ASSERT_TRUE(dosChangeDir("C:\\"));
  }
}

TEST_F(FileSelectorTest, AtMostAHundredEntries) {
  pushKeys({"C:\\MANY\\*.TXT", Enter});
  EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted);
  std::vector<std::string> items = shownItems();
  // Of 121 candidates, 120 files and [..], 99 files and the parent entry remain. The assertion
  // also guards the call of back() below.
  ASSERT_EQ(items.size(), 100u);
  EXPECT_EQ(topWindow().count, 100);
  EXPECT_EQ(items.back(), "[..]"); // directories are searched first
  // A long list counts as 22 entries here: 11 - 7 gives row 4, where 100 / 3 would put the window
  // above the screen.
  EXPECT_EQ(topWindow().row, 11 - 22 / 3);
}

TEST_F(FileSelectorTest, NoMatchShowsMessage76) {
  // Not even a directory: an unmapped drive, a directory that does not exist.
  for (const char *mask : {"Q:\\*.TXT", "C:\\NONE\\*.TXT", "C:\\MAIL\\X.DOC\\*.*"}) {
    windows = WindowStack();
    pushKeys({mask, Enter});
    EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted) << mask;
    // The text is centred around column 41: 15 characters start at 41 - 7 = 34.
    EXPECT_EQ(screenText(11, 34, 15), "No file matches") << mask; // the error box waits
  }
  runFlags.batchMode = true; // the box closes by itself, and the result is empty
  windows = WindowStack();
  pushKeys({"C:\\NONE\\*.TXT", Enter});
  EXPECT_EQ(selectFile("Load: ", ""), "");
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(FileSelectorTest, ADirectoryThatMayNotBeListedIsNamed) {
  // Drive E: with a directory nobody may list; a missing one is no match.
  char tmpl[] = "/tmp/corvanel-denied-XXXXXX";
  std::filesystem::path e = mkdtemp(tmpl);
  // mkdtemp gives access to the owner alone. Without this the changed user below could not even
  // enter the drive's root, and both masks would fail there.
  std::filesystem::permissions(e, std::filesystem::perms(0755));
  std::filesystem::create_directories(e / "Locked");
  std::ofstream(e / "Locked" / "a.txt") << "a";
  // The file has to be written first, as nothing can be created in the directory once its
  // permissions are gone.
  std::filesystem::permissions(e / "Locked", std::filesystem::perms::none);
  setenv("CORVANEL_DRIVE_E", e.c_str(), 1);
  messages.texts[88] = "Access denied";
  struct {
    const char *mask, *error;
  } cases[] = {{"E:\\LOCKED\\*.TXT", "E:\\LOCKED\\: Access denied"},
               {"E:\\NONE\\*.TXT", "No file matches"}};
  // Root passes permission checks, so the effective user is changed for the cases. The real user
  // stays root, which allows the change back.
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(seteuid(65534), 0); // so that permission bits count
  }
  for (auto &c : cases) {
    windows = WindowStack();
    pushKeys({c.mask, Enter});
    EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted) << c.mask;
    std::string error = c.error;
    // The longer error has 25 characters and so starts at column 41 - 12 = 29.
    EXPECT_EQ(screenText(11, 41 - int(error.size()) / 2, int(error.size())), error) << c.mask;
  }
  if (root) {
    // Must come before the cleanup, since the other user may neither change the permissions nor
    // remove the files.
    EXPECT_EQ(seteuid(0), 0);
  }
  unsetenv("CORVANEL_DRIVE_E");
  // An ordinary user could not remove the contents of Locked without getting access back first.
  std::filesystem::permissions(e / "Locked", std::filesystem::perms(0755));
  std::filesystem::remove_all(e);
}

TEST_F(FileSelectorTest, SaveName) {
  struct Case {
    const char *name;
    std::string value;
    std::vector<std::string> keys;
    std::string shown, result;
  } cases[] = {
      {"directory and extension added",
       "LETTER",
       {Enter},
       "C:\\MAIL\\LETTER.TXT",
       "C:\\MAIL\\LETTER.TXT"},
      {"a path keeps its place", "D:\\X", {Enter}, "D:\\X.TXT", "D:\\X.TXT"},
      {"a drive keeps its place", "A:B", {Enter}, "A:B.TXT", "A:B.TXT"},
      {"an extension is kept", "NOTE.DOC", {Enter}, "C:\\MAIL\\NOTE.DOC", "C:\\MAIL\\NOTE.DOC"},
      {"a dot in the directory is no extension",
       "C:\\MY.DIR\\X",
       {Enter},
       "C:\\MY.DIR\\X.TXT",
       "C:\\MY.DIR\\X.TXT"},
      // A typed name gets the extension as the selector gives it, so that
      // loading or sending the same typed name finds the saved file.
      {"a typed name without extension",
       "LETTER",
       {"BRIEF1", Enter},
       "C:\\MAIL\\LETTER.TXT",
       "BRIEF1.TXT"},
      {"a typed path without extension",
       "LETTER",
       {"D:\\MY.DIR\\BRIEF1", Enter},
       "C:\\MAIL\\LETTER.TXT",
       "D:\\MY.DIR\\BRIEF1.TXT"},
      {"a typed extension is kept",
       "LETTER",
       {"BRIEF1.DOC", Enter},
       "C:\\MAIL\\LETTER.TXT",
       "BRIEF1.DOC"},
      {"wildcards give nothing", "LETTER", {"A:*.TXT", Enter}, "C:\\MAIL\\LETTER.TXT", ""},
      {"esc gives nothing", "LETTER", {Esc}, "C:\\MAIL\\LETTER.TXT", ""},
  };
  config.textDirectory = "C:\\MAIL\\";
  for (const Case &c : cases) {
    windows = WindowStack();
    // Each question is asked twice: first without keys, so that it stops with the offered name on
    // the screen, then with the script for the result.
    EXPECT_THROW(askSaveName("Save as: ", c.value), HeadlessInputExhausted) << c.name;
    // The nine characters of "Save as: " start at column 19, so the value begins at 28.
    EXPECT_EQ(screenText(9, 28, int(c.shown.size())), c.shown) << c.name;
    windows = WindowStack();
    pushKeys(c.keys);
    EXPECT_EQ(askSaveName("Save as: ", c.value), c.result) << c.name;
  }
  // Unlike the selector, the save question leaves the defaults alone, even when a path on another
  // drive is typed.
  EXPECT_FALSE(configDirty);
}

TEST_F(FileSelectorTest, NamesInDeepDirectoriesAreNotCutToTheField) {
  const std::string deep = "C:\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\"; // 30 characters
  // Walking into the directory: its mask is longer than the usual field.
  pushKeys({"C:\\DEEPDIR1\\DEEPDIR2\\", Enter, End, Enter});
  EXPECT_THROW(selectFile("Load: ", ""), HeadlessInputExhausted);
  EXPECT_EQ(FieldValue, deep + "*.TXT");
  windows = WindowStack();
  // DEEPDIR2 holds no text file, so End lands on [DEEPDIR3]. The last two Enters accept its mask
  // and pick NOTE.TXT, the first entry.
  pushKeys({"C:\\DEEPDIR1\\DEEPDIR2\\", Enter, End, Enter, Enter, Enter});
  EXPECT_EQ(selectFile("Load: ", ""), deep + "NOTE.TXT");
  // The selector and the save question starting in that directory.
  windows = WindowStack();
  pushKeys({Enter, Enter});
  EXPECT_EQ(selectFile("Load: ", deep + "*.TXT"), deep + "NOTE.TXT");
  config.textDirectory = deep;
  windows = WindowStack();
  pushKeys({Enter});
  // Enter alone accepts the offered name, so all 40 characters have to survive the field.
  EXPECT_EQ(askSaveName("Save as: ", "LETTER"), deep + "LETTER.TXT");
  EXPECT_EQ(windows.currentLevel, -1);
}

} // namespace
