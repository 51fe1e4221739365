// The address book: the layout of file lines, loading and sorting, the
// management loop driven by keys, the chooser, the printout, and that no line
// of TZR.LST is lost, however long or odd the file.
#include "tests/commands/filefix.h"

#include "commands/numberlist.h"
#include "platform/error.h"
#include "ui/strutil.h"

namespace {

class NumberListTest : public FileFixture {
protected:
  std::string book() { return readDosFile(paths.numberListFile); }
  void setBook(const std::string &bytes) { writeDosFile(paths.numberListFile, bytes); }
};

std::string blanks(int n) {
  return std::string(size_t(n), ' ');
}

TEST(NumberListLayout, FileLinesBecomeDisplayLinesAndSplitBack) {
  struct Case {
    std::string line, display, name, number;
  };
  const Case cases[] = {
      {"Hans,0A0B0C12AB34CD", "Hans" + blanks(16) + "0A0B0C12AB34CD", "Hans", "0A0B0C12AB34CD"},
      {"Otto", "Otto", "Otto", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST", "UVWXY"},
      {"a,b,c", "a" + blanks(19) + "b" + blanks(19) + "c", "a", "b" + blanks(19) + "c"},
      {"ABCDEFGHIJKLMNOPQRST,1", "ABCDEFGHIJKLMNOPQRST1", "ABCDEFGHIJKLMNOPQRST", "1"},
      // A name too long for its column is cut to it; the fields behind stay in theirs.
      {"ABCDEFGHIJKLMNOPQRSTUV,12", "ABCDEFGHIJKLMNOPQRST12", "ABCDEFGHIJKLMNOPQRST", "12"},
      {"ABCDEFGHIJKLMNOPQRSTUV,12,3", "ABCDEFGHIJKLMNOPQRST12" + blanks(18) + "3",
       "ABCDEFGHIJKLMNOPQRST", "12" + blanks(18) + "3"},
      {",5", blanks(20) + "5", "", "5"},
      {"Bob, \t0D0E0F56CD78EF", "Bob" + blanks(17) + "0D0E0F56CD78EF", "Bob", "0D0E0F56CD78EF"},
      // A line written in UTF-8 is shown in the PC set, its name in 20 characters.
      {"J\xC3\xBCrgen M\xC3\xBCller,1", "J\x81rgen M\x81ller" + blanks(7) + "1",
       "J\x81rgen M\x81ller", "1"},
      {"Bj\xC3\xB6rn \xC3\x84ngstr\xC3\xB6m-\xC3\x96hlin,1", "Bj\x94rn \x8Engstr\x94m-\x99hlin1",
       "Bj\x94rn \x8Engstr\x94m-\x99hlin", "1"},
      {"\xEF\xBB\xBF"
       "Anna,1",
       "Anna" + blanks(16) + "1", "Anna", "1"},
      // PC-set bytes, and a line that mixes them with UTF-8, stay as they are.
      {"J\x81rgen,1", "J\x81rgen" + blanks(14) + "1", "J\x81rgen", "1"},
      {"gr\xC3\xBC\xFC,1", "gr\xC3\xBC\xFC" + blanks(15) + "1", "gr\xC3\xBC\xFC", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string display = numberListDisplayLine(c.line);
    EXPECT_EQ(display, c.display);
    NumberListEntry e = splitDisplayLine(display);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.number, c.number);
  }
  EXPECT_EQ(layoutFields("ab,cd,ef", 10), "ab" + blanks(8) + "cd" + blanks(8) + "ef");
}

TEST_F(NumberListTest, LoadingSortsByNameThenNumberIgnoringCase) {
  setBook("berta,1\r\nAnton,2\r\n\r\nanton,1\r\nZora\r\nhans,7\r\nHANS,7\r\n");
  NumberList list = loadNumberList();
  EXPECT_EQ(list.linesRead, 7);
  std::vector<std::string> names;
  for (const std::string &entry : list.entries) {
    NumberListEntry e = splitDisplayLine(entry);
    names.push_back(e.name + "," + e.number);
  }
  // Equal lines keep the order the sort leaves them in.
  EXPECT_EQ(names, (std::vector<std::string>{"anton,1", "Anton,2", "berta,1", "hans,7", "HANS,7",
                                             "Zora,"}));
}

TEST_F(NumberListTest, AMissingBookIsEmptyUntilTheFirstEntry) {
  // Leaving it, deleting its empty line: still no file.
  pushKeys({Esc});
  openNumberList();
  pushKeys({Enter, "d", "j", Esc});
  openNumberList();
  EXPECT_FALSE(fileExists(paths.numberListFile));
  EXPECT_TRUE(loadNumberList().entries.empty());
  pushKeys({Esc});
  EXPECT_EQ(chooseFromNumberList().position, 0);
  closeWindow();
  // The first new entry creates it, and so does an edit of the empty line.
  pushKeys({Enter, Enter, "Erika", Enter, "0a0b0c12ab34cd", Enter, Esc});
  openNumberList();
  EXPECT_EQ(book(), "Erika,0A0B0C12AB34CD\r\n");
  dosDelete(paths.numberListFile);
  pushKeys({Enter, Down, Enter, "Solo", Enter, "0D0E0F56CD78EF", Enter, Esc});
  openNumberList();
  EXPECT_EQ(book(), "Solo,0D0E0F56CD78EF\r\n");
  EXPECT_TRUE(errorsShown.empty());
}

TEST_F(NumberListTest, AnEmptyBookSaysSoInItsWindow) {
  // A book without entries (no file, an empty one, only empty lines) shows
  // message 160 as its one line; choosing it is the empty entry, as before.
  for (const char *bytes : {"", "\r\n\r\n"}) {
    SCOPED_TRACE(bytes);
    if (*bytes) setBook(bytes);
    pushKeys({Enter});
    NumberListEntry e = chooseFromNumberList();
    ASSERT_EQ(windows.currentLevel, 0);
    EXPECT_EQ(topWindow().height, 1);
    EXPECT_EQ(screenText(topWindow().row, topWindow().col, topWindow().width), "<160>");
    EXPECT_EQ(e.position, 1);
    EXPECT_EQ(e.name, "");
    EXPECT_EQ(e.number, "");
    closeWindow();
  }
}

TEST_F(NumberListTest, ANumberMustBeANetworkAddress) {
  // Message 130, then the form again with what was typed: the name is kept
  // with Enter, the first key typed replaces the number.
  setBook("");
  pushKeys({Enter, Enter, "Otto", Enter, "12", Enter});
  keysLater = {Enter, "0a0b0c12ab34cd>box1", Enter, Esc};
  openNumberList();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<130>"});
  EXPECT_EQ(book(), "Otto,0A0B0C12AB34CD>BOX1\r\n");
  // Esc in the form asked again ends the action without a change.
  errorsShown.clear();
  pushKeys({Enter, "n", "Paul", Enter, "0A0B0C12AB34CD>", Enter});
  keysLater = {Esc, Esc};
  openNumberList();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<130>"});
  EXPECT_EQ(book(), "Otto,0A0B0C12AB34CD>BOX1\r\n");
}

TEST_F(NumberListTest, ActionsChangeTheFile) {
  struct Case {
    const char *what;
    std::string before;
    std::vector<std::string> keys;
    std::string after;
  };
  const Case cases[] = {
      {"new entry on the empty book: Enter on the empty list, Enter on New",
       "",
       {Enter, Enter, "Erika, M.", Enter, "0a0b0c12ab34cd", Enter, Esc},
       "Erika; M.,0A0B0C12AB34CD\r\n"},
      {"a name's trailing blanks are dropped",
       "",
       {Enter, Enter, "Otto  ", Enter, "0D0E0F56CD78EF", Enter, Esc},
       "Otto,0D0E0F56CD78EF\r\n"},
      {"edit on the empty entry makes the only entry",
       "",
       {Enter, Down, Enter, "Solo", Enter, "0A0B0C12AB34CD>A", Enter, Esc},
       "Solo,0A0B0C12AB34CD>A\r\n"},
      {"delete on the empty entry leaves the file empty", "", {Enter, "d", "j", Esc}, ""},
      {"a form left with Esc changes nothing", "Hans,1\r\n", {Enter, "n", Esc, Esc}, "Hans,1\r\n"},
      {"a form without a number changes nothing",
       "Hans,1\r\n",
       {Enter, "n", "Paul", Enter, Enter, Esc},
       "Hans,1\r\n"},
      {"a new entry is appended behind a last line without its line end",
       "Hans,1",
       {Enter, "n", "Otto", Enter, "0D0E0F56CD78EF", Enter, Esc},
       "Hans,1\r\nOtto,0D0E0F56CD78EF\r\n"},
      {"edit on the second entry (the action menu starts on Edit)",
       "Bert,0D0E0F56CD78EF\r\nAnna,1\r\n",
       {Down, Enter, Enter, "Bea", Enter, Enter, Esc},
       "Anna,1\r\nBea,0D0E0F56CD78EF\r\n"},
      {"deleting the last remaining entry", "Hans,1\r\n", {Enter, "d", Enter, Esc}, ""},
      {"deleting one of two equal lines keeps the other",
       "Dup,1\r\nDup,1\r\n",
       {Enter, "d", Enter, Esc},
       "Dup,1\r\n"},
      {"No to the delete question", "Hans,1\r\n", {Enter, "d", "n", Esc}, "Hans,1\r\n"},
      // Lines the program did not change are written back as they were.
      {"a line with two commas stays as it was",
       "a,b,c\r\nz,0A0B0C12AB34CD\r\n",
       {"z", Enter, "y", Enter, Enter, Esc},
       "a,b,c\r\ny,0A0B0C12AB34CD\r\n"},
      {"a name longer than its column stays as it was",
       "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\nBert,0D0E0F56CD78EF\r\n",
       {"b", Enter, "Berta", Enter, Enter, Esc},
       "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\nBerta,0D0E0F56CD78EF\r\n"},
      {"deleting another entry keeps it too",
       "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\nBert,0D0E0F56CD78EF\r\n",
       {"b", "d", Enter, Esc},
       "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\n"},
      {"a UTF-8 line stays as it was",
       "J\xC3\xBCrgen,0A0B0C12AB34CD\r\nBert,0D0E0F56CD78EF\r\n",
       {Enter, "e", "Berta", Enter, Enter, Esc},
       "Berta,0D0E0F56CD78EF\r\nJ\xC3\xBCrgen,0A0B0C12AB34CD\r\n"},
      {"a form left as it came keeps a long name",
       "Alexandra Konstanti nopoulou,0A0B0C12AB34CD\r\n",
       {Enter, Down, Enter, Enter, Enter, Esc},
       "Alexandra Konstanti nopoulou,0A0B0C12AB34CD\r\n"},
      {"an edited long name is written from the form",
       "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\n",
       {Enter, Down, Enter, "Alexandra K.", Enter, Enter, Esc},
       "Alexandra K.,0A0B0C12AB34CD\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setBook(c.before);
    pushKeys(c.keys);
    openNumberList();
    EXPECT_EQ(book(), c.after);
    EXPECT_EQ(windows.currentLevel, -1);
    EXPECT_FALSE(saveTempLeft(dir));
  }
}

// A file of n lines "P<149 - i>,<i>", so that sorting reverses them.
std::string numberedLines(int from, int to) {
  std::string s;
  for (int i = from; i < to; i++) {
    std::string k = std::to_string(149 - i);
    s += "P" + std::string(3 - k.size(), '0') + k + "," + std::to_string(i) + "\r\n";
  }
  return s;
}

TEST_F(NumberListTest, LinesBeyondTheHundredthAreKeptWhenTheBookIsWrittenAnew) {
  setBook(numberedLines(0, 150));
  NumberList list = loadNumberList();
  ASSERT_EQ(list.entries.size(), 100u);
  EXPECT_EQ(splitDisplayLine(list.entries[0]).name, "P050");
  // Delete the first entry shown.
  pushKeys({Enter, "d", "j", Esc});
  openNumberList();
  std::string sorted;
  for (int i = 98; i >= 0; i--) sorted += numberedLines(i, i + 1);
  EXPECT_EQ(book(), sorted + numberedLines(100, 150));
  // The next line of the file moves into the book.
  list = loadNumberList();
  EXPECT_EQ(splitDisplayLine(list.entries[0]).name, "P049");
}

TEST_F(NumberListTest, AFullBookRefusesANewEntry) {
  setBook(numberedLines(0, 100));
  pushKeys({Enter, Enter});
  keysLater = {Esc};
  openNumberList();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<105>"});
  EXPECT_EQ(book(), numberedLines(0, 100));
}

TEST_F(NumberListTest, BinaryContentIsShownInsideTheScreenAndKept) {
  std::string odd;
  for (int i = 0; i < 300; i++) odd.push_back(char(33 + (i * 7) % 220));
  odd[3] = '\0';
  for (char &c : odd)
    if (c == ',') c = 'x';
  setBook("Anna,0A0B0C12AB34CD\r\n" + odd + "\r\n");
  // Open the book, leave it; then edit Anna, which writes the file anew.
  pushKeys({Esc});
  openNumberList();
  pushKeys({"A", Enter, "Anne", Enter, Enter, Esc});
  openNumberList();
  EXPECT_EQ(book(), odd + "\r\nAnne,0A0B0C12AB34CD\r\n");
}

TEST_F(NumberListTest, TheListWindowFitsTheScreen) {
  setBook(std::string(300, 'W') + "\r\nAnna,1\r\n");
  pushKeys({Esc});
  NumberListEntry e = chooseFromNumberList();
  EXPECT_EQ(e.position, 0);
  ASSERT_EQ(windows.currentLevel, 0);
  EXPECT_GE(topWindow().col, 2);
  EXPECT_LE(topWindow().col + topWindow().width, 78);
  closeWindow();
}

TEST_F(NumberListTest, TheChooserGivesPositionNameAndNumber) {
  setBook("Bert,0D0E0F56CD78EF>AB\r\nAnna,0A0B0C12AB34CD\r\n");
  pushKeys({Down, Enter});
  NumberListEntry e = chooseFromNumberList();
  EXPECT_EQ(e.position, 2);
  EXPECT_EQ(e.name, "Bert");
  EXPECT_EQ(e.number, "0D0E0F56CD78EF>AB");
  EXPECT_EQ(windows.currentLevel, 0); // left open for the caller
  EXPECT_EQ(topWindow().helpTopic, "#NUMLIST");
  closeWindow();
}

TEST_F(NumberListTest, ANameLongerThanItsColumnEndsAtItsComma) {
  // The list shows the name cut to its column, the number in its own;
  // choosing it gives the whole name and the number behind the comma.
  setBook("Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\n");
  pushKeys({Enter});
  NumberListEntry e = chooseFromNumberList();
  EXPECT_EQ(e.name, "Alexandra Konstantinopoulou");
  EXPECT_EQ(e.number, "0A0B0C12AB34CD");
  EXPECT_EQ(screenText(topWindow().row, topWindow().col, 34), "Alexandra Konstantin0A0B0C12AB34CD");
  closeWindow();
}

// The first question box's text, answered with No; then the fixture's probe.
std::string question;
bool noteQuestion() {
  if (!question.empty()) return answerWait();
  question = ItemList[0];
  pushKeys({"n"});
  return true;
}

TEST_F(NumberListTest, TheDeleteQuestionNamesALongNameAsTheListShowsIt) {
  // A name too long for its column is quoted as the list shows it.
  setBook("Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\n");
  question.clear();
  headlessSetReadyProbe(noteQuestion);
  pushKeys({Enter, "d"});
  keysLater = {Esc};
  openNumberList();
  EXPECT_EQ(question, "\"Alexandra Konstantin\"<22>");
  EXPECT_EQ(book(), "Alexandra Konstantinopoulou,0A0B0C12AB34CD\r\n");
}

TEST_F(NumberListTest, ADirectoryInPlaceOfTheBookIsReportedAtOnce) {
  // Shown as an empty book, it would fail only once a new entry was typed.
  dosMakeDir(paths.numberListFile);
  config.printerDevice = dir + "PRINTER.OUT";
  struct Case {
    const char *what;
    void (*command)();
  } cases[] = {
      {"the book", [] { openNumberList(); }},
      {"the chooser", [] { chooseFromNumberList(); }},
      {"the printout", [] { printNumberList(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pushKeys({Enter, Enter, "Otto", Enter, "0D0E0F56CD78EF", Enter, Esc});
    lastFileName.clear();
    try {
      c.command();
      ADD_FAILURE() << "no error raised";
    } catch (const ProgramError &e) {
      EXPECT_EQ(e.code, 75);
    }
    EXPECT_EQ(lastFileName, paths.numberListFile);
    windows = WindowStack();
    headlessClearInput();
  }
  EXPECT_TRUE(directoryExists(paths.numberListFile));
  EXPECT_FALSE(fileExists(config.printerDevice));
}

TEST_F(NumberListTest, TheBookIsPrintedWithHeading) {
  config.printerDevice = dir + "PRINTER.OUT";
  config.printMargin = 2;
  setBook("Bert,2\r\nAnna,1\r\n");
  printNumberList();
  EXPECT_EQ(readDosFile(config.printerDevice), "\r\r\n  <25>\r\n\r\n  Anna" + blanks(16) +
                                                   "1\r\n  Bert" + blanks(16) + "2\r\n  \r\n\r\n");
  setBook("");
  dosDelete(config.printerDevice);
  printNumberList();
  EXPECT_FALSE(fileExists(config.printerDevice));
}

} // namespace
