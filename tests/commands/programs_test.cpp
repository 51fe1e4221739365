// Menu 6: reading TZR.RUN, the placeholders, and running programs through a
// real command interpreter in the test's home (C:).
#include "commands/programs.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/input.h"
#include "platform/process.h"
#include "tests/commands/cmdsfix.h"

// Lets EXPECT_EQ compare whole lists of entries. It and PrintTo stand outside the anonymous
// namespace because the comparison inside std::vector and GoogleTest's printer find them by the
// namespace of their argument type.
bool operator==(const ProgramEntry &a, const ProgramEntry &b) {
  return a.directory == b.directory && a.command == b.command && a.menuText == b.menuText;
}
// GoogleTest calls this for a failed comparison; the bars keep empty fields visible, so an entry
// with a menu text alone prints as {||Shell}.
void PrintTo(const ProgramEntry &e, std::ostream *os) {
  *os << "{" << e.directory << "|" << e.command << "|" << e.menuText << "}";
}

namespace {

namespace fs = std::filesystem;

// The host directory that the DOS view shows as C:. The variable must be set before a test runs,
// because a std::string cannot be built from a null pointer.
std::string home() {
  return std::getenv("CORVANEL_HOME");
}

class ProgramsTest : public CommandTest {
protected:
  // COMSPEC is noted before it is replaced, so TearDown can put it back. With /bin/sh in its place
  // the command lines below do not depend on the shell of whoever runs the tests.
  void SetUp() override {
    CommandTest::SetUp();
    const char *comspec = std::getenv("COMSPEC");
    savedComspec = comspec ? comspec : "";
    setenv("COMSPEC", "/bin/sh", 1);
    // The second figure is what %? expands to in Placeholders. The first is large enough for
    // runProgram to start a program; TooLittleMemoryStartsNothing lowers it.
    hostSetFreeMemory(589824, 60000);
    if (!directoryExists("C:\\WORK")) dosMakeDir("C:\\WORK");
    if (!directoryExists("C:\\MAIL")) dosMakeDir("C:\\MAIL");
  }
  void TearDown() override {
    // An unset and an empty COMSPEC are both kept as "", and both end up unset again.
    if (savedComspec.empty())
      unsetenv("COMSPEC");
    else
      setenv("COMSPEC", savedComspec.c_str(), 1);
    changeDirectory("C:\\");
  }
  std::string savedComspec;
};

TEST_F(ProgramsTest, ReadingTheList) {
  std::string many;
  for (int i = 0; i < 10000; i++)
    many += ",cmd" + std::to_string(i) + ",Entry " + std::to_string(i) + "\r\n";
  struct Case {
    const char *name;
    std::string file;
    std::vector<ProgramEntry> entries;
  };
  const Case cases[] = {
      {"one line per entry",
       "C:\\WORK,ls -l,List\r\n,,Shell\r\n",
       {{"C:\\WORK", "ls -l", "List"}, {"", "", "Shell"}}},
      {"quoted fields may hold commas",
       "\"C:\\A,B\",\"echo a,b\",\"Echo, twice\"\r\n",
       {{"C:\\A,B", "echo a,b", "Echo, twice"}}},
      {"blanks before a field are skipped",
       "  D:\\ ,   ?ls,  Look\r\n",
       {{"D:\\ ", "?ls", "Look"}}},
      {"fields run over lines", "C:\\\r\nls\r\nList\r\n", {{"C:\\", "ls", "List"}}},
      {"an entry cut short at the end is ignored", "a,b,c\r\nd,e\r\n", {{"a", "b", "c"}}},
      {"an unbalanced quote runs to the line's end",
       ",\"echo one,two\r\n,date,Date\r\n",
       {{"", "echo one,two", ""}}},
      {"a last line without its line end", "x,y,z", {{"x", "y", "z"}}},
      {"nothing at all", "", {}},
  };
  for (const Case &c : cases) {
    writeDosFile("C:\\TZR.RUN", c.file);
    EXPECT_EQ(readProgramList(), c.entries) << c.name;
  }
  writeDosFile("C:\\TZR.RUN", many);
  std::vector<ProgramEntry> list = readProgramList();
  // Reading stops at 27 entries however long the file is. They count from 0 here, so the last one
  // kept is cmd26.
  ASSERT_EQ(list.size(), 27u);
  EXPECT_EQ(list.back(), (ProgramEntry{"", "cmd26", "Entry 26"}));
}

TEST_F(ProgramsTest, MenuShowsTheEntriesAndRunsTheChosenOne) {
  std::string file;
  // Each command writes its own number to RAN.TXT, which tells afterwards which entry was run.
  for (int i = 1; i <= 28; i++)
    file += ",echo " + std::to_string(i) + " > RAN.TXT,Entry " + std::to_string(i) + "\r\n";
  writeDosFile("C:\\TZR.RUN", file);
  raiseMenuLevel();
  std::string screen = screenWhenWaiting(programsMenu);
  EXPECT_EQ(topWindow().helpTopic, "#PROG");
  EXPECT_EQ(topWindow().count, 27) << "a 28th entry is not shown";
  // The blank behind the 1 keeps "Entry 10" and its neighbours from matching.
  EXPECT_NE(screen.find("Entry 1 "), std::string::npos);

  // The first call left its menu open for the checks above, so the stack is emptied before the
  // menu is opened again.
  windows = WindowStack();
  raiseMenuLevel();
  // The menu starts on its first entry, so one Down and Enter run the second, whose echo leaves
  // "2".
  queue(key::down + key::enter);
  programsMenu();
  EXPECT_EQ(readDosFile("C:\\RAN.TXT"), "2\n");
  EXPECT_EQ(windows.currentLevel, -1);

  // Without this the file from the run above would still be there and the check after Esc would
  // fail.
  dosDelete("C:\\RAN.TXT");
  raiseMenuLevel();
  queue(key::esc);
  programsMenu();
  EXPECT_FALSE(fileExists("C:\\RAN.TXT")) << "Esc runs nothing";
}

TEST_F(ProgramsTest, BinaryOrOverlongEntriesStillGiveAMenuOnTheScreen) {
  std::string junk;
  // 37 is odd, so any 256 steps in a row give each byte value once: commas, quotes, line ends and
  // zero bytes all turn up in the junk.
  for (int i = 0; i < 4000; i++) junk += char((i * 37 + 11) % 256);
  writeDosFile("C:\\TZR.RUN", ",true," + std::string(300, 'M') + "\r\n,true,\r\n" + junk);
  raiseMenuLevel();
  screenWhenWaiting(programsMenu);
  const WindowLevel &w = topWindow();
  EXPECT_GE(w.count, 2) << "an empty menu text does not end the list";
  EXPECT_LE(w.count, maxProgramEntries);
  // The 300-character menu text must be cut to fit between these columns of the 80-column screen.
  EXPECT_GE(w.col, 2);
  EXPECT_LE(w.col + w.width, 77);
}

// Runs a command line through /bin/sh with its output into a file of the home;
// returns the output.
std::string shellOutput(const std::string &command) {
  std::string out = home() + "/OUT.TXT";
  // The path is quoted for a home with blanks in its name. A status other than 0 fails the test
  // here, before the output is looked at.
  EXPECT_EQ(std::system((command + " > '" + out + "'").c_str()), 0) << command;
  std::ifstream f(out);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(ProgramsTest, AMissingListOffersAStarterFile) {
  if (fileExists("C:\\TZR.RUN")) dosDelete("C:\\TZR.RUN");
  raiseMenuLevel();
  queue(typed("n"));
  programsMenu();
  EXPECT_FALSE(fileExists("C:\\TZR.RUN"));
  EXPECT_EQ(windows.currentLevel, -1) << "the pull-down is not opened";

  // Yes writes the starter file and opens the menu with its three entries.
  raiseMenuLevel();
  // Enter takes the answer the question starts on, Yes. No key follows it, so the menu stays open
  // and its screen can be read.
  queue(key::enter);
  std::string screen = screenWhenWaiting(programsMenu);
  std::vector<ProgramEntry> list = readProgramList();
  ASSERT_EQ(list.size(), 3u);
  // Message 134 holds the three menu texts in one string, separated by commas.
  EXPECT_EQ(list[0].menuText + "," + list[1].menuText + "," + list[2].menuText, msg(134));
  for (const ProgramEntry &e : list) {
    EXPECT_EQ(e.directory, "");
    EXPECT_NE(screen.find(e.menuText), std::string::npos) << screen;
  }
  EXPECT_EQ(screen.find(msg(131)), std::string::npos) << "the question is closed";
  EXPECT_EQ(list[0].command, "") << "an interactive shell";
  windows = WindowStack();

  // The listing and the pager work through the shell with the text's name.
  fs::create_directories(home() + "/Starter");
  std::ofstream(home() + "/Starter/note.txt") << "a note\n";
  std::ofstream(home() + "/Starter/other.txt") << "";
  // The name is in capitals while the host file is note.txt. The commands work on a case-sensitive
  // host only if the expansion finds the host's own spelling.
  textBuffer.currentFileName = "C:\\STARTER\\NOTE.TXT";
  std::string listing = expandPlaceholders(list[1].command);
  ASSERT_EQ(listing[0], '?') << "waits for a key after the listing";
  // The leading ? is a mark for runProgram and not shell text, so it is taken off before the
  // command goes to the shell directly.
  std::string files = shellOutput(listing.substr(1));
  EXPECT_NE(files.find("other.txt"), std::string::npos) << files;
  // The third entry takes its pager from PAGER; cat prints the text and ends without waiting for a
  // key.
  setenv("PAGER", "cat", 1);
  EXPECT_EQ(shellOutput(expandPlaceholders(list[2].command)), "a note\n");
  unsetenv("PAGER");
  fs::remove_all(home() + "/Starter");
}

TEST_F(ProgramsTest, AStarterFileThatCannotBeWrittenWholeIsNotThere) {
  // Moves the failure through three successive points, so that writing breaks off at different
  // stages of the file.
  for (long n = 1; n <= 3; n++) {
    SCOPED_TRACE(n);
    if (fileExists("C:\\TZR.RUN")) dosDelete("C:\\TZR.RUN");
    raiseMenuLevel();
    queue(key::enter);
    dosInjectFault(n, DosFault::NoSpace);
    EXPECT_THROW(programsMenu(), ProgramError);
    // The fault is cleared before the file check, so that it cannot disturb that check or the next
    // round.
    dosInjectFault(0, DosFault::NoSpace);
    EXPECT_FALSE(fileExists("C:\\TZR.RUN")) << "no half list is left to be read later";
    windows = WindowStack();
  }
}

TEST_F(ProgramsTest, AListWithoutACompleteEntry) {
  // Two fields make no entry. The file exists, though, so message 101 names it and no starter file
  // is offered in its place.
  writeDosFile("C:\\TZR.RUN", "C:\\,ls\r\n");
  windows = WindowStack();
  raiseMenuLevel();
  std::string screen = screenWhenWaiting(programsMenu);
  EXPECT_NE(screen.find(msg(101) + "C:\\TZR.RUN"), std::string::npos) << screen;
  EXPECT_EQ(windows.currentLevel, 0) << "only the error box is open";
}

TEST_F(ProgramsTest, Placeholders) {
  std::ofstream(home() + "/MAIL/note.txt") << "x";
  std::ofstream(home() + "/MAIL/README") << "x";
  const std::string mail = home() + "/MAIL/";
  struct Case {
    const char *name;
    std::string file; // the text's file name
    bool mono;
    std::string command, expanded;
  };
  // %1 and %2 are quoted separately, and the shell joins 'path'.'txt' into one word again. Without
  // an extension %2 takes the whole name and %1 is empty. In "a%xb%%1" both %x and %% vanish and
  // the 1 stays as plain text, giving "ab1"; a doubled % is therefore no way to write a percent
  // sign.
  const Case cases[] = {
      {"host names keep their case", "C:\\MAIL\\NOTE.TXT", false, "EDIT %1.%2",
       "EDIT '" + mail + "note'.'txt'"},
      {"the extension alone", "C:\\MAIL\\NOTE.TXT", false, "%2", "'txt'"},
      {"no extension: %1 is empty, %2 the whole name", "C:\\MAIL\\README", false, "%1.%2",
       ".'" + mail + "README'"},
      {"no file name", "", false, "view %1.%2 now", "view . now"},
      {"the text's directory is gone: its host path all the same", "C:\\GONE\\Sub\\NOTE.TXT", false,
       "EDIT %1.%2", "EDIT '" + home() + "/GONE/SUB/NOTE'.'TXT'"},
      {"monochrome", "", true, "prog %3", "prog /M"},
      {"colour", "", false, "prog %3", "prog "},
      {"free memory", "", false, "mem %?", "mem 60000"},
      {"any other character gives nothing", "", false, "a%xb%%1", "ab1"},
      {"a % at the end", "", false, "50%", "50"},
  };
  for (const Case &c : cases) {
    textBuffer.currentFileName = c.file;
    runFlags.monochrome = c.mono;
    EXPECT_EQ(expandPlaceholders(c.command), c.expanded) << c.name;
  }
}

TEST_F(ProgramsTest, ATextWhoseDirectoryIsGoneStillRunsTheProgram) {
  setText({"kept in memory"});
  textBuffer.currentFileName = "C:\\GONE\\LETTER.TXT";
  runProgram({"", "echo %1.%2 > NAME.TXT", "Name"});
  // The shell has removed the quotes by the time echo prints, so the two parts appear as one plain
  // path.
  EXPECT_EQ(readDosFile("C:\\NAME.TXT"), home() + "/GONE/LETTER.TXT\n");
}

TEST_F(ProgramsTest, AFileNameWithShellCharactersStaysOneArgument) {
  // Unquoted, these characters would start a substitution, open a quote or split the command. The
  // single quote also needs the escape that hostShellQuote makes.
  const std::string name = "C:\\$(X)'`&.TXT";
  writeDosFile(name, "payload");
  setText({"payload"});
  textBuffer.currentFileName = name;
  runProgram({"", "cp %1.%2 COPY.TXT; echo done > DONE.TXT", "Copy"});
  EXPECT_EQ(readDosFile("C:\\COPY.TXT"), "payload");
  EXPECT_TRUE(fileExists("C:\\DONE.TXT")) << "the command line itself still runs";
}

TEST_F(ProgramsTest, RunsInTheEntrysDirectoryAndComesBack) {
  struct Case {
    const char *name;
    std::string directory, whereItRan;
  };
  const Case cases[] = {
      {"the entry's directory", "C:\\WORK", "C:\\WORK\\HERE.TXT"},
      {"no directory: the current one", "", "C:\\HERE.TXT"},
  };
  for (const Case &c : cases) {
    // HERE.TXT has no path, so the place where it appears shows the directory the command ran in.
    runProgram({c.directory, "pwd > HERE.TXT", "Where"});
    EXPECT_TRUE(fileExists(c.whereItRan)) << c.name;
    EXPECT_EQ(currentDirectory(), "C:\\") << c.name;
    dosDelete(c.whereItRan);
  }
}

// A command meant for another folder (say "rm *.BAK") must not work on the
// home instead: a directory that cannot be entered is named and nothing runs.
TEST_F(ProgramsTest, AMissingDirectoryIsNamedAndNothingRuns) {
  writeDosFile("C:\\PLAIN.TXT", "a file, not a directory");
  // A missing directory, a plain file, a drive without a mapping and a missing folder below an
  // existing one. The last is why C:\WORK is searched for HERE.TXT as well: the program must not
  // run in the parent either.
  for (const char *directory : {"C:\\NOWHERE", "C:\\PLAIN.TXT", "Q:\\UNMAPPED", "C:\\WORK\\NO"}) {
    windows = WindowStack();
    std::string screen = screenWhenWaiting([&] {
      runProgram({directory, "pwd > HERE.TXT", "Where"});
    });
    EXPECT_NE(screen.find(directory + msg(129)), std::string::npos) << directory << "\n" << screen;
    EXPECT_FALSE(fileExists("C:\\HERE.TXT")) << directory;
    EXPECT_FALSE(fileExists("C:\\WORK\\HERE.TXT")) << directory;
    EXPECT_EQ(currentDirectory(), "C:\\") << directory;
    EXPECT_EQ(screenText(1, 1, int(messages.menuBarText.size())), messages.menuBarText)
        << "the screen is not handed over";
  }
}

TEST_F(ProgramsTest, TheScreenIsRebuiltAfterwards) {
  // 29 text rows and the menu bar above them make the 30 screen lines that must be in force again
  // afterwards.
  config.textRows = 29;
  setScreenLines(30);
  ColourTable[mainBack] = 3;
  runProgram({"", "true", "Nothing"});
  EXPECT_EQ(videoLines(), 30);
  EXPECT_EQ(screenText(1, 1, int(messages.menuBarText.size())), messages.menuBarText);
  // Both bits of the mask must be set; one alone would give 2 or 4 and fail.
  EXPECT_EQ(textBuffer.redrawFlags & 6, 6) << "the text rows are drawn by the key loop";
}

TEST_F(ProgramsTest, QuestionMarkWaitsForAKey) {
  headlessPushKey("k");
  runProgram({"", "?echo x > W.TXT", "Wait"});
  EXPECT_TRUE(fileExists("C:\\W.TXT")) << "the ? is not part of the command";
  HostEvent ev;
  // An event still queued here would mean that runProgram returned without waiting.
  EXPECT_FALSE(hostNextEvent(ev)) << "the key was taken by the wait";

  screenWhenWaiting([] { runProgram({"", "?true", "Wait"}); });
  EXPECT_EQ(screenText(25, 70, int(msg(91).size())), msg(91));
}

// A program that fails leaves its screen with the exit status and a wait for
// a key, so that its own error message (say the shell's "not found") can be
// read; a wait asked for with "?" shows the status as well.
TEST_F(ProgramsTest, AFailedProgramShowsItsExitStatus) {
  struct Case {
    const char *command;
    std::string pause; // at the bottom right, ending in column 79
  };
  // 127 is the shell's status for a command it cannot find. In "kill -9 $$" the shell kills
  // itself, and a death by signal counts as 128 plus the signal number, here 128 + 9 = 137.
  const Case cases[] = {
      {"false", msg(176) + "1" + msg(91)},
      {"no-such-program-here", msg(176) + "127" + msg(91)},
      {"?exit 3", msg(176) + "3" + msg(91)},
      {"kill -9 $$", msg(176) + "137" + msg(91)},
      {"?true", msg(91)},
  };
  for (const Case &c : cases) {
    screenWhenWaiting([&] { runProgram({"", c.command, "Run"}); });
    // Places the last character in column 79: a text of 10 characters starts in column 70. One
    // cell more is read below, so column 80 must be blank.
    int col = 80 - int(c.pause.size());
    EXPECT_EQ(screenText(25, col, int(c.pause.size()) + 1), c.pause + " ") << c.command;
  }
  // Success without "?" returns at once, and so does an interactive
  // interpreter whatever its user's last command gave.
  const std::string fake = home() + "/exit5sh";
  std::ofstream(fake) << "#!/bin/sh\nexit 5\n";
  fs::permissions(fake, fs::perms::owner_all);
  runProgram({"", "true", "Nothing"});
  setenv("COMSPEC", fake.c_str(), 1);
  runProgram({"", "", "Shell"});
}

TEST_F(ProgramsTest, AnEmptyCommandStartsTheInterpreterAfterMessage94) {
  const std::string fake = home() + "/fakesh";
  // The script records how many arguments it was given. Its output path is absolute, so the
  // current directory does not matter.
  std::ofstream(fake) << "#!/bin/sh\necho \"$#\" > \"" << home() << "/ARGS.TXT\"\n";
  fs::permissions(fake, fs::perms::owner_all);
  setenv("COMSPEC", fake.c_str(), 1);
  // With "?" alone the command is empty too, and the wait shows the screen.
  screenWhenWaiting([] { runProgram({"", "?", "Shell"}); });
  EXPECT_EQ(screenText(1, 1, int(msg(94).size())), msg(94));
  // videoAttr counts from 0 and screenText from 1, so this is the cell of the message's first
  // character.
  EXPECT_EQ(videoAttr(0, 0), 0x70);
  EXPECT_EQ(readDosFile("C:\\ARGS.TXT"), "0\n") << "started without arguments";
}

// Corvanel asked to end (SIGTERM, the terminal gone) while a program runs
// asks the program to end too, instead of waiting for it without end.
TEST_F(ProgramsTest, AnEndRequestEndsTheRunningProgram) {
  // Must come first: the command below sends SIGTERM to its parent, this test process, which the
  // signal would otherwise end.
  hostCatchEndSignals();
  auto start = std::chrono::steady_clock::now();
  runProgram({"", "kill -TERM $PPID; sleep 20", "Long"});
  // The program would sleep for 20 seconds, so returning within 10 shows that it was ended early.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(hostEndRequested(), EndRequest::Stop);
  headlessClearInput();
}

TEST_F(ProgramsTest, TooLittleMemoryStartsNothing) {
  hostSetFreeMemory(65535, 60000);
  std::string screen = screenWhenWaiting([] { runProgram({"", "echo x > MEM.TXT", "Mem"}); });
  EXPECT_NE(screen.find(msg(79)), std::string::npos);
  EXPECT_FALSE(fileExists("C:\\MEM.TXT"));
}

TEST_F(ProgramsTest, UnsavedChangesAreOfferedBeforeTheTextIsNamed) {
  writeDosFile("C:\\MAIL\\LETTER.TXT", "old\r\n");
  setText({"new text"});
  textBuffer.currentFileName = "C:\\MAIL\\LETTER.TXT";
  textBuffer.modified = true;
  queue(key::enter); // save under its own name
  runProgram({"", "cp %1.%2 COPY.TXT", "Copy"});
  // The file held "old" on disk, so the copy proves that the save was finished before the command
  // ran.
  EXPECT_EQ(readDosFile("C:\\COPY.TXT"), "new text\r\n");
}

TEST_F(ProgramsTest, CommandInterpreter) {
  const char *shell = std::getenv("SHELL");
  // Copied at once, because the pointer from getenv may no longer hold the old value after setenv.
  std::string savedShell = shell ? shell : "";
  setenv("COMSPEC", "/x/comspec", 1);
  setenv("SHELL", "/x/shell", 1);
  // COMSPEC goes before SHELL, and /bin/sh serves when neither is set; each step removes the
  // variable that won the one before. TearDown restores COMSPEC.
  EXPECT_EQ(hostCommandInterpreter(), "/x/comspec");
  unsetenv("COMSPEC");
  EXPECT_EQ(hostCommandInterpreter(), "/x/shell");
  unsetenv("SHELL");
  EXPECT_EQ(hostCommandInterpreter(), "/bin/sh");
  if (!savedShell.empty()) setenv("SHELL", savedShell.c_str(), 1);
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // is added and the quoting is opened again.
  EXPECT_EQ(hostShellQuote("it's"), "'it'\\''s'");
}

} // namespace
