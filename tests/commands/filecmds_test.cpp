// The file commands on the headless screen: the save offer, saving and
// reading texts in both character sets, inserting, deleting, quitting and the
// printouts, each in a directory of its own in the test's home (drive C:).
#include "tests/commands/filefix.h"

#include <chrono>
#include <cstdlib>

#include "commands/filecmds.h"
#include "editor/editbuffer.h"
#include "editor/undo.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/printer.h"
#include "ui/filesel.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

class FileCommandTest : public FileFixture {};

// Replaces the text by these lines, unmodified, without a file name.
void setText(const std::vector<std::string> &lines) {
  clearText();
  for (size_t i = 0; i < lines.size(); i++) textBuffer.lines[i] = lines[i];
  textBuffer.lineCount = int(lines.size());
}

std::vector<std::string> textLines() {
  return {textBuffer.lines.begin(), textBuffer.lines.begin() + textBuffer.lineCount};
}

TEST_F(FileCommandTest, SaveOfferAsksOnlyForChangedText) {
  struct Case {
    const char *what;
    bool modified;
    std::vector<std::string> keys;
    bool goesOn;
    bool written;
  };
  writeDosFile(dir + "OLD.TXT", "old\r\n");
  const Case cases[] = {
      {"unchanged text: no question", false, {}, true, false},
      {"Esc in the prompt discards the changes", true, {Esc}, true, false},
      {"a name saves", true, {dir + "NEW.TXT", Enter}, true, true},
      {"declining to overwrite abandons", true, {dir + "OLD.TXT", Enter, "n"}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setText({"line"});
    textBuffer.modified = c.modified;
    pushKeys(c.keys);
    EXPECT_EQ(offerToSaveChanges(), c.goesOn);
    EXPECT_EQ(fileExists(dir + "NEW.TXT"), c.written);
    EXPECT_EQ(readDosFile(dir + "OLD.TXT"), "old\r\n");
    if (fileExists(dir + "NEW.TXT")) dosDelete(dir + "NEW.TXT");
  }
}

TEST_F(FileCommandTest, NewTextClearsOnlyWhenTheOfferGoesOn) {
  writeDosFile(dir + "OLD.TXT", "old\r\n");
  setText({"kept"});
  textBuffer.modified = true;
  pushKeys({dir + "OLD.TXT", Enter, Esc}); // Esc on the overwrite question
  newText();
  EXPECT_EQ(textLines(), std::vector<std::string>{"kept"});
  pushKeys({Esc});
  newText();
  EXPECT_EQ(textBuffer.lineCount, 0);
}

TEST_F(FileCommandTest, OverwriteQuestionOnlyForAnotherExistingFile) {
  writeDosFile(dir + "MINE.TXT", "mine\r\n");
  writeDosFile(dir + "OTHER.TXT", "other\r\n");
  loadTextFile(dir + "MINE.TXT");
  textBuffer.lines[0] = "changed";
  // Enter takes the proposed name, the text's own: no question.
  pushKeys({Enter});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "MINE.TXT"), "changed\r\n");
  EXPECT_FALSE(textBuffer.modified);

  pushKeys({dir + "OTHER.TXT", Enter, "n"});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Abandoned);
  EXPECT_EQ(readDosFile(dir + "OTHER.TXT"), "other\r\n");

  pushKeys({dir + "OTHER.TXT", Enter, "j"});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "OTHER.TXT"), "changed\r\n");
  EXPECT_EQ(textBuffer.currentFileName, dir + "OTHER.TXT");

  pushKeys({dir + "FRESH.TXT", Enter});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_FALSE(saveTempLeft(dir));
}

TEST_F(FileCommandTest, TheSameFileTypedWithoutItsDirectoryAsksNothing) {
  // A text named on the command line without its directory.
  writeDosFile("C:\\CMDLINE.TXT", "x\r\n");
  loadTextFile("CMDLINE.TXT");
  config.textDirectory = "C:\\";
  pushKeys({Enter}); // proposed: C:\CMDLINE.TXT
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  dosDelete("C:\\CMDLINE.TXT");
}

// A name longer than the save field (a text loaded from deep down) is
// offered without its directory: Enter saves the text's own file, and a name
// typed without a directory goes beside it, never to a cut-off name.
TEST_F(FileCommandTest, ANameLongerThanTheFieldIsSavedUnderItsOwnName) {
  // A name the widened field shows whole, and one longer than a window
  // holds: that is offered without its directory, which a bare answer keeps.
  for (const std::string sub :
       {"LETTERS\\Y2026\\DECEMBER\\ANNA\\",
        "LETTERS\\Y2026\\DECEMBER\\ANNA\\PRIVATE\\DRAFTS\\OLDER\\KEEPSAKE\\"}) {
    std::string deep = dir;
    for (size_t at = 0; (at = sub.find('\\', at)) != std::string::npos; at++) {
      deep = dir + sub.substr(0, at + 1);
      if (!directoryExists(deep.substr(0, deep.size() - 1)))
        dosMakeDir(deep.substr(0, deep.size() - 1));
    }
    ASSERT_GT(deep.size() + 9, size_t(fileNameWidth));
    bool whole = deep.size() + 9 <= size_t(listWidthMost - 7); // the room beside "Save: "
    writeDosFile(deep + "BRIEF.TXT", "old\r\n");
    loadTextFile(deep + "BRIEF.TXT");
    textBuffer.lines[0] = "new";
    pushKeys({Enter});
    EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved) << deep;
    EXPECT_EQ(readDosFile(deep + "BRIEF.TXT"), "new\r\n") << deep;
    EXPECT_EQ(textBuffer.currentFileName, deep + "BRIEF.TXT") << deep;
    pushKeys({whole ? deep + "COPY" : "COPY", Enter});
    EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved) << deep;
    EXPECT_EQ(readDosFile(deep + "COPY.TXT"), "new\r\n") << deep;
    EXPECT_EQ(textBuffer.currentFileName, deep + "COPY.TXT") << deep;
    std::string cut = deep.substr(0, deep.size() - 1) + ".TXT"; // the name a cut field gave
    EXPECT_FALSE(fileExists(cut)) << deep;
  }
}

TEST_F(FileCommandTest, AnUnnamedTextGetsAProposedNameInTheWorkDirectory) {
  config.ownAddress = "0a0b0c12ab343f>ab";
  hostClockSet({2026, 12, 21, 16, 25, 0});
  EXPECT_EQ(proposeFileName(), "3FL21Q25");
  EXPECT_EQ(config.ownAddress, "0a0b0c12ab343f>ab");
  hostClockSet({2027, 1, 5, 0, 7, 0});
  EXPECT_EQ(proposeFileName(), "3FA05A07");

  config.textDirectory = "C:\\ELSEWHERE\\";
  config.defaultExtension = "DOC";
  setText({"hello"});
  pushKeys({Enter});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "3FA05A07.TXT"), "hello\r\n");
}

TEST_F(FileCommandTest, AThreeLetterExtensionBecomesTheDefault) {
  struct Case {
    const char *name;
    const char *extension;
  };
  const Case cases[] = {{"LETTER.DOC", "DOC"}, {"REPORT.MMR", "MMR"}, {"NOTE.C", "TXT"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    config.defaultExtension = "TXT";
    configDirty = false;
    setText({"x"});
    textBuffer.currentFileName = dir + "START.TXT";
    pushKeys({Home, dir + c.name, Enter});
    EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
    EXPECT_EQ(config.defaultExtension, c.extension);
    EXPECT_FALSE(configDirty);
  }
}

TEST_F(FileCommandTest, SavedLinesTakeTheirFileForm) {
  struct Case {
    const char *what;
    bool ansi, tabs;
    std::string line, bytes;
  };
  const Case cases[] = {
      {"trailing blanks dropped", false, false, "text   ", "text\r\n"},
      {"eight leading blanks to a tab", false, true, "        x", "\tx\r\n"},
      {"two blanks before a stop stay", false, true, "abcdef  x", "abcdef  x\r\n"},
      {"tabs off keeps blanks", false, false, "        x", "        x\r\n"},
      {"a-umlaut to ANSI E4h", true, false, "\x84", "\xE4\r\n"},
      {"PC set unchanged", false, false, "\x84\xCD", "\x84\xCD\r\n"},
      {"a frame line has no ANSI form", true, false, "a\xCD", "a \r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    config.ansiCharset = c.ansi;
    config.tabsOnSave = c.tabs;
    setText({c.line});
    pushKeys({dir + "FORM.TXT", Enter});
    ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
    EXPECT_EQ(readDosFile(dir + "FORM.TXT"), c.bytes);
    dosDelete(dir + "FORM.TXT");
  }
}

// The address book and the programs list are read by the program in the PC
// set: edited with the ANSI set on, as the help suggests, their umlauts stay
// the bytes the program reads, also in a file typed anew under that name.
TEST_F(FileCommandTest, TheProgramsOwnListsKeepThePcSet) {
  config.ansiCharset = true;
  paths.programsFile = dir + "TZR.RUN";
  writeDosFile(paths.numberListFile, "M\x81ller,0D0E0F56CD78EF\r\n");
  loadTextFile(paths.numberListFile);
  EXPECT_EQ(textLines(), std::vector<std::string>{"M\x81ller,0D0E0F56CD78EF"});
  textBuffer.lines[1] = "J\x94rg,0A0B0C12AB34CD";
  textBuffer.lineCount = 2;
  pushKeys({Enter}); // under its own name
  saveText();
  EXPECT_EQ(readDosFile(paths.numberListFile),
            "M\x81ller,0D0E0F56CD78EF\r\nJ\x94rg,0A0B0C12AB34CD\r\n");

  setText({",,Shell (zur\x81"
           "ck mit exit)"});
  pushKeys({paths.programsFile, Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(paths.programsFile), ",,Shell (zur\x81"
                                             "ck mit exit)\r\n");
  // Any other file keeps the set in force.
  pushKeys({dir + "OTHER.TXT", Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "OTHER.TXT"), ",,Shell (zur\xFC"
                                            "ck mit exit)\r\n");
}

TEST_F(FileCommandTest, ReadLinesTakeTheirMemoryForm) {
  struct Case {
    const char *what;
    bool ansi;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ANSI 80h-9Fh become blanks",
       true,
       "a\x80\x9F"
       "b\r\n",
       {"a  b"}},
      {"ANSI E4h is the a-umlaut", true, "\xE4\r\n", {"\x84"}},
      {"PC set unchanged", false, "\xE4\x80\r\n", {"\xE4\x80"}},
      {"tabs expanded to multiples of 8", false, "a\tb\t\tc\r\n", {"a       b               c"}},
      {"CR, LF and CR LF line ends", false, "1\r2\n3\r\n4", {"1", "2", "3", "4"}},
      {"NUL bytes kept", false, std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"empty file", false, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    config.ansiCharset = c.ansi;
    writeDosFile(dir + "IN.TXT", c.bytes);
    loadTextFile(dir + "IN.TXT");
    EXPECT_EQ(textLines(), c.lines);
    EXPECT_FALSE(textBuffer.modified);
    EXPECT_EQ(textBuffer.currentFileName, dir + "IN.TXT");
  }
  EXPECT_TRUE(errorsShown.empty());
  EXPECT_EQ(windows.currentLevel, -1);
}

// ---- UTF-8 and LF files ----

// A letter written by another program: UTF-8, LF line ends, a euro sign the
// editor's set lacks, a tab and trailing blanks.
const std::string utf8Letter = "Liebe Gr\xC3\xBC\xC3\x9F"
                               "e,\n"
                               "der Preis: 12 \xE2\x82\xAC, nicht 13 \xE2\x82\xAC.\n"
                               "\tEinger\xC3\xBC"
                               "ckt  \n"
                               "Ende\n";

TEST_F(FileCommandTest, AUtf8LetterComesBackByteForByteOutsideTheEdit) {
  writeDosFile(dir + "BRIEF.TXT", utf8Letter);
  loadTextFile(dir + "BRIEF.TXT");
  EXPECT_EQ(textLines(), (std::vector<std::string>{"Liebe Gr\x81\xE1"
                                                   "e,",
                                                   "der Preis: 12 \xB1, nicht 13 \xB1.",
                                                   "        Einger\x81"
                                                   "ckt  ",
                                                   "Ende"}));
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<120>"}); // told once for both
  EXPECT_FALSE(textBuffer.modified);
  EXPECT_EQ(textBuffer.currentFileName, dir + "BRIEF.TXT");
  // An edit in the last line: every other line keeps its bytes.
  textBuffer.lines[3] = "Ende gut, alles gut: \x84\x94";
  textBuffer.modified = true;
  pushKeys({Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  std::string expected =
      utf8Letter.substr(0, utf8Letter.size() - 5) + "Ende gut, alles gut: \xC3\xA4\xC3\xB6\n";
  EXPECT_EQ(readDosFile(dir + "BRIEF.TXT"), expected);
  // An edited line keeps the substitute it shows.
  textBuffer.lines[1][12] = '3';
  pushKeys({Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  std::string bytes = readDosFile(dir + "BRIEF.TXT");
  EXPECT_NE(bytes.find("der Preis: 13 \xE2\x96\x92, nicht 13 \xE2\x96\x92.\n"), std::string::npos);
  EXPECT_TRUE(detectTextFile(bytes, true).utf8);
  // Loaded again, the saved file is the same text.
  std::vector<std::string> saved = textLines();
  loadTextFile(dir + "BRIEF.TXT");
  EXPECT_EQ(textLines(), saved);
}

TEST_F(FileCommandTest, LineEndsAndCharacterSetFollowTheLoadedFile) {
  struct Case {
    const char *what;
    bool ansi;
    std::string bytes; // one line "ab" + line end, or a first line with non-ASCII
    std::string saved; // after "\x81" was typed at the end of the last line
  };
  const Case cases[] = {
      {"ASCII with LF: LF, ANSI set", true, "ab\ncd\n", "ab\ncd\xFC\n"},
      {"ASCII with CR LF: as always", true, "ab\r\ncd\r\n", "ab\r\ncd\xFC\r\n"},
      {"ASCII with LF, PC set", false, "ab\ncd\n", "ab\ncd\x81\n"},
      {"UTF-8 with CR LF", true, "\xC3\xA4\r\ncd\r\n", "\xC3\xA4\r\ncd\xC3\xBC\r\n"},
      {"UTF-8 with LF, PC set", false, "\xC3\xA4\ncd\n", "\xC3\xA4\ncd\xC3\xBC\n"},
      {"ANSI with LF", true, "\xE4\ncd\n", "\xE4\ncd\xFC\n"},
      {"mixed line ends: CR LF", true, "ab\ncd\r\n", "ab\r\ncd\xFC\r\n"},
      {"UTF-8 with a byte order mark", true,
       "\xEF\xBB\xBF"
       "ab\r\ncd\r\n",
       "\xEF\xBB\xBF"
       "ab\r\ncd\xC3\xBC\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    config.ansiCharset = c.ansi;
    writeDosFile(dir + "FORM.TXT", c.bytes);
    loadTextFile(dir + "FORM.TXT");
    EXPECT_EQ(textBuffer.lines[0].substr(0, 1) == "a", c.bytes.find("ab") != std::string::npos);
    textBuffer.lines[1] += "\x81";
    textBuffer.modified = true;
    pushKeys({Enter});
    ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
    EXPECT_EQ(readDosFile(dir + "FORM.TXT"), c.saved);
  }
  EXPECT_TRUE(errorsShown.empty());
}

TEST_F(FileCommandTest, NewTextsAndInsertedFilesKeepTheTextsForm) {
  // A new text is saved as always, whatever was loaded before.
  writeDosFile(dir + "UTF.TXT", "\xC3\xA4\n");
  loadTextFile(dir + "UTF.TXT");
  clearText();
  setText({"\x84"});
  pushKeys({dir + "NEW.TXT", Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "NEW.TXT"), "\xE4\r\n");
  // A UTF-8 file inserted into it is converted; the text stays in the ANSI set.
  textBuffer.cursorRow = 1;
  pushKeys({dir + "UTF.TXT", Enter});
  insertTextFile();
  EXPECT_EQ(textLines(), (std::vector<std::string>{"\x84", "\x84"}));
  pushKeys({Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "NEW.TXT"), "\xE4\r\n\xE4\r\n");
  // An ANSI file inserted into a UTF-8 text is saved in UTF-8 with it.
  writeDosFile(dir + "ANSI.TXT", "\xFC\r\n");
  loadTextFile(dir + "UTF.TXT");
  textBuffer.cursorRow = 1;
  pushKeys({dir + "ANSI.TXT", Enter});
  insertTextFile();
  pushKeys({Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "UTF.TXT"), "\xC3\xA4\n\xC3\xBC\n");
}

// The substitutes of a UTF-8 file keep their characters only where the text
// is saved in UTF-8: inserted into a text of another set they are not said to
// be kept (message 167, not 120).
TEST_F(FileCommandTest, SubstitutesInsertedIntoAnotherSetAreNotSaidToBeKept) {
  writeDosFile(dir + "EURO.TXT", "12 \xE2\x82\xAC\n");
  struct Case {
    std::string text; // the file the text was loaded from
    const char *error;
  } cases[] = {{"ab\r\n", "<167>"}, {"\xC3\xA4\n", "<120>"}};
  for (const Case &c : cases) {
    writeDosFile(dir + "TEXT.TXT", c.text);
    loadTextFile(dir + "TEXT.TXT");
    errorsShown.clear();
    textBuffer.cursorRow = 1;
    pushKeys({dir + "EURO.TXT", Enter});
    insertTextFile();
    EXPECT_EQ(textBuffer.lines[1], "12 \xB1");
    EXPECT_EQ(errorsShown, std::vector<std::string>{c.error}) << c.text;
  }
}

// A file that mixes UTF-8 with other bytes loads as in the ANSI set, which
// would lose its UTF-8 characters when it is saved: it is named and loses its
// name, so that it is never overwritten. In the PC set nothing is lost.
TEST_F(FileCommandTest, AMixedFileIsNeverOverwrittenInTheAnsiSet) {
  const std::string mixed = "gr\xC3\xBC\xC3\x9F"
                            "e und gr\xFC\xDF"
                            "e\r\n";
  writeDosFile(dir + "MIXED.TXT", mixed);
  loadTextFile(dir + "MIXED.TXT");
  EXPECT_EQ(errorsShown, std::vector<std::string>{dir + "MIXED.TXT<121>"});
  EXPECT_EQ(textBuffer.currentFileName, "");
  EXPECT_EQ(textLines()[0], "grA\xAC"
                            "A e und gr\x81\xE1"
                            "e"); // 9Fh of the sharp s became a blank
  errorsShown.clear();
  config.ansiCharset = false;
  loadTextFile(dir + "MIXED.TXT");
  EXPECT_TRUE(errorsShown.empty());
  pushKeys({Enter});
  ASSERT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_EQ(readDosFile(dir + "MIXED.TXT"), mixed);
}

// ---- TZR.BAK ----

TEST_F(FileCommandTest, ADiscardedTextIsKeptInTzrBak) {
  paths.programDir = dir;
  const std::string bak = dir + "TZR.BAK";
  writeDosFile(dir + "OTHER.TXT", "other\r\n");
  struct Case {
    const char *what;
    bool modified;
    std::vector<std::string> keys;
    void (*command)();
    bool kept;
  };
  const Case cases[] = {
      {"New, Esc in the save offer", true, {Esc}, newText, true},
      {"Load, Esc in the save offer", true, {Esc, dir + "OTHER.TXT", Enter}, loadText, true},
      {"Quit, Esc in the save offer", true, {Esc}, quitProgram, true},
      {"New of a saved text", false, {}, newText, false},
      {"Load that the selector ends", true, {Esc, Esc}, loadText, false},
      {"New after saving in the offer", true, {dir + "SAVED.TXT", Enter}, newText, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeDosFile(bak, "older\r\n");
    setText({"letter \x84", "line two"});
    textBuffer.modified = c.modified;
    pushKeys(c.keys);
    try {
      c.command();
    } catch (const ProgramEnd &) {
    }
    EXPECT_EQ(readDosFile(bak), c.kept ? "letter \xE4\r\nline two\r\n" : "older\r\n");
  }
  // A UTF-8 text is kept in its own form.
  writeDosFile(dir + "UTF.TXT", "\xC3\xA4\n");
  loadTextFile(dir + "UTF.TXT");
  textBuffer.lines[0] += "x";
  textBuffer.modified = true;
  pushKeys({Esc});
  newText();
  EXPECT_EQ(readDosFile(bak), "\xC3\xA4x\n");
  EXPECT_FALSE(fileExists(dir + "TZR_NEW.$$$"));
}

// Where TZR.BAK cannot be written the user is asked; No keeps the text, and
// Quit never becomes impossible.
TEST_F(FileCommandTest, ATextThatTzrBakCannotHoldGoesOnlyWhenTheUserSaysSo) {
  paths.programDir = "Q:\\"; // a drive that is not ready
  writeDosFile(dir + "OTHER.TXT", "other\r\n");
  struct Case {
    const char *what;
    std::vector<std::string> keys;
    void (*command)();
    bool goes;
  };
  const Case cases[] = {
      {"New, then No", {Esc, "n"}, newText, false},
      {"New, then Yes", {Esc, "y"}, newText, true},
      {"Load, then No", {Esc, dir + "OTHER.TXT", Enter, "n"}, loadText, false},
      {"Quit, then No", {Esc, "n"}, quitProgram, false},
      {"Quit, then Yes", {Esc, "y"}, quitProgram, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setText({"letter"});
    textBuffer.modified = true;
    pushKeys(c.keys);
    bool ended = false;
    try {
      c.command();
    } catch (const ProgramEnd &) {
      ended = true;
    }
    EXPECT_EQ(textLines() == std::vector<std::string>{"letter"} && !ended, !c.goes);
    EXPECT_EQ(windows.currentLevel, -1);
  }
}

TEST_F(FileCommandTest, NewAndLoadAreUndone) {
  writeDosFile(dir + "B.TXT", "\xC3\xA4 b\n");
  setText({"text a"});
  textBuffer.currentFileName = dir + "A.TXT";
  textBuffer.modified = true;
  clearUndo();
  prepareUndo();
  pushKeys({Esc});
  newText();
  recordEdit(EditKind::Other);
  EXPECT_EQ(textBuffer.lineCount, 0);
  pushKeys({dir + "B.TXT", Enter}); // Load: the new text is empty, so no save offer
  prepareUndo();                    // as the key loop does before every key
  loadText();
  recordEdit(EditKind::Other);
  EXPECT_EQ(textLines(), std::vector<std::string>{"\x84 b"});
  ASSERT_TRUE(undoEdit());
  EXPECT_EQ(textBuffer.lineCount, 0);
  EXPECT_EQ(textBuffer.currentFileName, "");
  ASSERT_TRUE(undoEdit());
  EXPECT_EQ(textLines(), std::vector<std::string>{"text a"});
  EXPECT_EQ(textBuffer.currentFileName, dir + "A.TXT");
  EXPECT_TRUE(textBuffer.modified);
  EXPECT_FALSE(textBuffer.fileForm.utf8);
  EXPECT_FALSE(undoEdit());
  ASSERT_TRUE(redoEdit());
  ASSERT_TRUE(redoEdit());
  EXPECT_EQ(textLines(), std::vector<std::string>{"\x84 b"});
  EXPECT_EQ(textBuffer.currentFileName, dir + "B.TXT");
  EXPECT_TRUE(textBuffer.fileForm.utf8);
  EXPECT_FALSE(textBuffer.modified); // as loaded
}

TEST_F(FileCommandTest, LongLinesAreWrappedAsTheyAreRead) {
  writeDosFile(dir + "WRAP.TXT", std::string(100, 'x') + "\r\nnext\r\n");
  loadTextFile(dir + "WRAP.TXT");
  EXPECT_EQ(textLines(),
            (std::vector<std::string>{std::string(79, 'x'), std::string(21, 'x'), "next"}));
}

TEST_F(FileCommandTest, ALongFileIsCutAt998LinesAndLosesItsName) {
  std::string bytes;
  for (int i = 0; i < 1200; i++) bytes += "line " + std::to_string(i) + "\r\n";
  writeDosFile(dir + "LONG.TXT", bytes);
  loadTextFile(dir + "LONG.TXT");
  EXPECT_EQ(textBuffer.lineCount, 998);
  EXPECT_EQ(textBuffer.lines[997], "line 997");
  EXPECT_TRUE(textBuffer.lines[998].empty());
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<142>"});
  EXPECT_EQ(textBuffer.currentFileName, "");
}

// A file read whole that still makes a text of more than 996 lines loses its
// name too, but is not said to be read in part; one whose last line the line
// limit cuts is.
TEST_F(FileCommandTest, ATooLongFileReadWholeIsNotSaidToBeCut) {
  struct Case {
    int lines;
    std::string last;
    const char *error;
  } cases[] = {
      {997, "the end", "<166>"},
      {998, "the end", "<166>"},
      {996, std::string(100, 'y'), "<166>"}, // wrapped into lines 997 and 998
      {997, std::string(100, 'y'), "<142>"}, // wrapping it would need line 999
  };
  for (const Case &c : cases) {
    std::string bytes;
    for (int i = 1; i < c.lines; i++) bytes += "line " + std::to_string(i) + "\r\n";
    writeDosFile(dir + "FULL.TXT", bytes + c.last + "\r\n");
    errorsShown.clear();
    loadTextFile(dir + "FULL.TXT");
    EXPECT_EQ(errorsShown, std::vector<std::string>{c.error}) << c.lines << " lines";
    EXPECT_EQ(textBuffer.currentFileName, "");
  }
}

TEST_F(FileCommandTest, AHugeSingleLineFillsTheTextWithoutOverflowing) {
  std::string words;
  for (int i = 0; i < 40000; i++) words += "word ";
  for (const std::string &line : {words, std::string(300000, 'z')}) {
    writeDosFile(dir + "HUGE.TXT", line + "\r\nafter\r\n");
    errorsShown.clear();
    loadTextFile(dir + "HUGE.TXT");
    EXPECT_EQ(textBuffer.lineCount, 998);
    EXPECT_EQ(textBuffer.lines[997], "after");
    EXPECT_TRUE(textBuffer.lines[998].empty());
    for (int i = 0; i < textBuffer.lineCount; i++)
      ASSERT_LE(textBuffer.lines[size_t(i)].size(), 79u);
    EXPECT_EQ(errorsShown, std::vector<std::string>{"<142>"});
  }
}

TEST_F(FileCommandTest, BinaryContentLoadsIntoShortLines) {
  std::string bytes;
  for (int round = 0; round < 40; round++)
    for (int b = 0; b < 256; b++) bytes.push_back(char((b * 37 + round) & 255));
  writeDosFile(dir + "BIN.DAT", bytes);
  loadTextFile(dir + "BIN.DAT");
  EXPECT_GT(textBuffer.lineCount, 0);
  for (int i = 0; i < textBuffer.lineCount; i++) ASSERT_LE(textBuffer.lines[size_t(i)].size(), 79u);
  EXPECT_TRUE(textBuffer.lines[999].empty());
}

TEST_F(FileCommandTest, ANameThatCannotBeWrittenLeavesTextAndFilesAlone) {
  struct Case {
    std::string name;
    int code;
  };
  const Case cases[] = {{dir + "TOOLONGNAME.TXT", 64},
                        {dir + "PRN.TXT", 64},
                        {dir + "NODIR\\A.TXT", 76},
                        {"Q:\\A.TXT", 71},
                        {dir + "DANGLING.TXT", 53}};
  std::filesystem::create_symlink("NOWHERE.TXT", dosHostPath(dir) + "/DANGLING.TXT");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setText({"precious"});
    textBuffer.modified = true;
    textBuffer.currentFileName = dir + "MINE.TXT";
    pushKeys({c.name, Enter});
    try {
      saveTextAs("Save: ");
      ADD_FAILURE() << "no error raised";
    } catch (const ProgramError &e) {
      EXPECT_EQ(e.code, c.code);
    }
    windows = WindowStack();
    EXPECT_EQ(textLines(), std::vector<std::string>{"precious"});
    EXPECT_TRUE(textBuffer.modified);
    EXPECT_EQ(textBuffer.currentFileName, dir + "MINE.TXT");
    EXPECT_EQ(lastFileName, c.name) << "the error names the file";
    EXPECT_FALSE(saveTempLeft(dir));
  }
}

TEST_F(FileCommandTest, SavingALetterThatIsALinkWritesTheFileItPointsTo) {
  namespace fs = std::filesystem;
  fs::path host = dosHostPath(dir);
  writeDosFile(dir + "REAL.TXT", "old\r\n");
  fs::permissions(host / "REAL.TXT", fs::perms(0600));
  fs::create_symlink("REAL.TXT", host / "LETTER.TXT");
  setText({"new text"});
  textBuffer.modified = true;
  textBuffer.currentFileName = dir + "LETTER.TXT";
  pushKeys({Enter});
  EXPECT_EQ(saveTextAs("Save: "), SaveResult::Saved);
  EXPECT_TRUE(fs::is_symlink(host / "LETTER.TXT"));
  EXPECT_EQ(readDosFile(dir + "REAL.TXT"), "new text\r\n");
  EXPECT_EQ(fs::status(host / "REAL.TXT").permissions(), fs::perms(0600));
}

TEST_F(FileCommandTest, AMissingFileLeavesTheTextAlone) {
  setText({"mine"});
  textBuffer.modified = true;
  textBuffer.currentFileName = dir + "MINE.TXT";
  try {
    loadTextFile(dir + "NONE.TXT");
    FAIL() << "no error raised";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 53);
  }
  EXPECT_EQ(lastFileName, dir + "NONE.TXT");
  EXPECT_EQ(textLines(), std::vector<std::string>{"mine"});
  EXPECT_TRUE(textBuffer.modified);
  EXPECT_EQ(textBuffer.currentFileName, dir + "MINE.TXT");
}

TEST_F(FileCommandTest, LoadTextPicksAFileThroughTheSelector) {
  writeDosFile(dir + "PICKED.TXT", "picked\r\n");
  setText({"old"});
  pushKeys({Home, dir + "PICKED.TXT", Enter});
  loadText();
  EXPECT_EQ(textLines(), std::vector<std::string>{"picked"});
  EXPECT_EQ(textBuffer.currentFileName, dir + "PICKED.TXT");
  // The selector starts on the text directory and the default extension.
  pushKeys({Esc});
  loadText();
  EXPECT_EQ(textLines(), std::vector<std::string>{"picked"});
}

TEST_F(FileCommandTest, InsertKeepsEveryLineAfterTheCursor) {
  writeDosFile(dir + "INS.TXT", "x\r\n" + std::string(100, 'y') + "\r\n");
  setText({"a", "b", "c", "d"});
  textBuffer.currentFileName = dir + "MAIN.TXT";
  textBuffer.cursorRow = 2;
  textBuffer.blockStartLine = 0;
  textBuffer.blockEndLine = 1;
  pushKeys({Home, dir + "INS.TXT", Enter});
  insertTextFile();
  EXPECT_EQ(textLines(), (std::vector<std::string>{"a", "b", "x", std::string(79, 'y'),
                                                   std::string(21, 'y'), "c", "d"}));
  EXPECT_TRUE(textBuffer.modified);
  EXPECT_EQ(textBuffer.blockStartLine, -1);
  EXPECT_EQ(textBuffer.currentFileName, dir + "MAIN.TXT");
}

TEST_F(FileCommandTest, InsertNearTheLimitKeepsTheTextAndCutsTheFile) {
  std::vector<std::string> lines;
  for (int i = 0; i < 990; i++) lines.push_back("t" + std::to_string(i));
  setText(lines);
  std::string bytes;
  for (int i = 0; i < 20; i++) bytes += "f" + std::to_string(i) + "\r\n";
  writeDosFile(dir + "INS.TXT", bytes);
  textBuffer.currentFileName = dir + "MAIN.TXT";
  textBuffer.topLine = 480; // cursor on line 500
  textBuffer.cursorRow = 20;
  pushKeys({Home, dir + "INS.TXT", Enter});
  insertTextFile();
  std::vector<std::string> expected(lines.begin(), lines.begin() + 500);
  for (int i = 0; i < 8; i++) expected.push_back("f" + std::to_string(i));
  expected.insert(expected.end(), lines.begin() + 500, lines.end());
  EXPECT_EQ(textLines(), expected);
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<142>"});
  EXPECT_EQ(textBuffer.currentFileName, "");
}

TEST_F(FileCommandTest, SaveRefusesAnEmptyText) {
  setText({});
  saveText();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<17>"});
}

TEST_F(FileCommandTest, DeleteAsksAndLeavesTheTextAlone) {
  writeDosFile(dir + "GONE.TXT", "x\r\n");
  loadTextFile(dir + "GONE.TXT");
  pushKeys({Home, dir + "GONE.TXT", Enter, "n"});
  deleteFile();
  EXPECT_TRUE(fileExists(dir + "GONE.TXT"));
  pushKeys({Home, dir + "GONE.TXT", Enter, Enter}); // Yes is preselected
  deleteFile();
  EXPECT_FALSE(fileExists(dir + "GONE.TXT"));
  EXPECT_EQ(textLines(), std::vector<std::string>{"x"});
  EXPECT_EQ(textBuffer.currentFileName, dir + "GONE.TXT");
}

TEST_F(FileCommandTest, QuitWritesChangedSettingsAndEnds) {
  paths.configFile = dir + "TZR.CFG";
  configDirty = true;
  setText({"unsaved"});
  textBuffer.modified = true;
  writeDosFile(dir + "TAKEN.TXT", "");
  pushKeys({dir + "TAKEN.TXT", Enter, "n"});
  quitProgram(); // abandoned: stays
  EXPECT_FALSE(fileExists(dir + "TZR.CFG"));
  pushKeys({Esc});
  EXPECT_THROW(quitProgram(), ProgramEnd);
  EXPECT_TRUE(fileExists(dir + "TZR.CFG"));
}

TEST_F(FileCommandTest, SettingsThatCannotBeWrittenDoNotKeepTheUserIn) {
  // The record's directory is gone: quitting names the file and asks whether
  // to end without it; No (the default) and Esc stay in the program.
  paths.configFile = dir + "GONE\\TZR.CFG";
  for (const std::string &answer : {std::string("n"), Enter, Esc}) {
    configDirty = true;
    pushKeys({answer});
    quitProgram();
    EXPECT_NE(ItemList[0].find(paths.configFile + "<112>"), std::string::npos) << ItemList[0];
    EXPECT_TRUE(configDirty);
    EXPECT_EQ(windows.currentLevel, -1);
  }
  pushKeys({"y"});
  EXPECT_THROW(quitProgram(), ProgramEnd);
  EXPECT_FALSE(fileExists(paths.configFile));
}

TEST_F(FileCommandTest, MenuItemsRunTheirCommands) {
  setText({"one"});
  textBuffer.modified = true;
  pushKeys({"n", Esc}); // New, then Esc in the save offer: changes discarded
  openMenuLevel();
  fileMenu();
  EXPECT_EQ(textBuffer.lineCount, 0);
  EXPECT_EQ(windows.currentLevel, -1);
}

// ---- printing ----

class PrintTest : public FileFixture {
protected:
  void SetUp() override {
    FileFixture::SetUp();
    config.printerDevice = dir + "PRINTER.OUT";
    config.printMargin = 2;
  }
  std::string printed() { return readDosFile(config.printerDevice); }
};

TEST_F(PrintTest, TheTextIsPrintedWithMarginAndPageEnd) {
  setText({"one  ", "", "\x84"});
  printText();
  EXPECT_EQ(printed(), "\r\r\n  one  \r\n  \r\n  \x84\r\n\r\n");
  config.formFeedAfterPrint = true;
  config.printMargin = 0;
  printText();
  EXPECT_EQ(printed(), "\r\r\none  \r\n\r\n\x84\r\n\f");
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(PrintTest, AnEmptyTextIsNotPrinted) {
  setText({});
  printText();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<17>"});
  EXPECT_FALSE(fileExists(config.printerDevice));
}

TEST_F(PrintTest, EscEndsAPrintout) {
  // The text stops before the next line, a file after it.
  setText({"a", "b"});
  pushKeys({Esc});
  printText();
  EXPECT_EQ(printed(), "\r\r\n\r\n");
  writeDosFile(dir + "DOC.TXT", "1\r\n2\r\n3\r\n");
  pushKeys({Home, dir + "DOC.TXT", Enter, Esc});
  printFile();
  EXPECT_EQ(printed(), "\r\r\n  1\r\n\r\n");
}

TEST_F(PrintTest, AFileIsPrintedConvertedButWithItsTabs) {
  writeDosFile(dir + "DOC.TXT", "\xE4\tx\r\nlast");
  pushKeys({Home, dir + "DOC.TXT", Enter});
  printFile();
  EXPECT_EQ(printed(), "\r\r\n  \x84\tx\r\n  last\r\n\r\n");
  // A UTF-8 file as loading converts it, without its byte order mark.
  writeDosFile(dir + "UTF.TXT", "\xEF\xBB\xBF\xC3\xA4\t\xE2\x82\xAC\n");
  pushKeys({Home, dir + "UTF.TXT", Enter});
  printFile();
  EXPECT_EQ(printed(), "\r\r\n  \x84\t\xB1\r\n\r\n");
}

TEST_F(PrintTest, TheLogIsPrintedInColumnsAndMayBeDeleted) {
  messages.texts[27] = "Log";
  messages.texts[49] = "Date,Time,From,To,Size";
  // Addresses of 14 digits and longer ones with a sub-address each keep a
  // blank before the next field.
  writeDosFile(paths.logFile, "31.12.93,23:59:10,0A0B0C12AB34CD>ABCD,0D0E0F56CD78EF,S 1234\r\n"
                              "01.01.94,00:00:05,0D0E0F56CD78EF,0A0B0C12AB34CD,R\r\n");
  keysLater = {Enter}; // No is preselected: the log stays
  printLog();
  std::string m = "  ";
  EXPECT_EQ(printed(),
            "\r\r\n" + m + "Log\r\n" + m + "---\r\n" + m +
                "Date           Time           From           To             Size\r\n" + m +
                "31.12.93       23:59:10       0A0B0C12AB34CD>ABCD 0D0E0F56CD78EF S 1234\r\n" + m +
                "01.01.94       00:00:05       0D0E0F56CD78EF 0A0B0C12AB34CD R\r\n\r\n");
  EXPECT_TRUE(fileExists(paths.logFile));
  keysLater = {"j"};
  printLog();
  EXPECT_FALSE(fileExists(paths.logFile));
  printLog();
  EXPECT_EQ(errorsShown, std::vector<std::string>{"<53>"});
}

TEST_F(PrintTest, ThePrintMenuStartsOnPrintAFileForAnEmptyText) {
  writeDosFile(dir + "DOC.TXT", "doc\r\n");
  setText({});
  openMenuLevel();
  pushKeys({Enter, Home, dir + "DOC.TXT", Enter});
  printMenu();
  EXPECT_EQ(printed(), "\r\r\n  doc\r\n\r\n");
  setText({"text"});
  pushKeys({Enter});
  printMenu();
  EXPECT_EQ(printed(), "\r\r\n  text\r\n\r\n");
  EXPECT_EQ(windows.currentLevel, 0);
}

TEST_F(PrintTest, APrinterPortPipesUtf8ToThePrintCommand) {
  std::string out = dosHostPath(dir + "PIPED.OUT", true);
  setenv("CORVANEL_PRINT", ("cat > '" + out + "'").c_str(), 1);
  config.printerDevice = "LPT1";
  config.formFeedAfterPrint = true;
  // Every glyph of the text, also those below 20h (the section sign, the
  // pilcrow, the sign of byte 0Ch), goes out as UTF-8; only the printout's own
  // line ends and form feed are control bytes.
  setText({"gr\x81\x9A"
           "e \xCD",
           "\x15 3, \x14 2 \x0C\x01\x7F"});
  printText();
  EXPECT_EQ(readDosFile(dir + "PIPED.OUT"), "\r\r\n  grüÜe ═\r\n  § 3, ¶ 2 ♀☺⌂\r\n\f");
  // A printed file keeps its tabs.
  writeDosFile(dir + "DOC.TXT", "a\tb\x15\r\n");
  config.ansiCharset = false;
  pushKeys({Home, dir + "DOC.TXT", Enter});
  printFile();
  EXPECT_EQ(readDosFile(dir + "PIPED.OUT"), "\r\r\n  a\tb§\r\n\f");
  unsetenv("CORVANEL_PRINT");
}

TEST_F(PrintTest, AFileDeviceGetsCodePage437Bytes) {
  setText({"\x15 3 \x14\x0C\x81"});
  printText();
  EXPECT_EQ(printed(), "\r\r\n  \x15 3 \x14\x0C\x81\r\n\r\n");
}

TEST_F(PrintTest, AFailingPrintCommandIsADeviceError) {
  struct Case {
    const char *command;
    int code;
  };
  const Case cases[] = {{"exit 3", 25}, {"corvanel-no-such-print-command", 68}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    setenv("CORVANEL_PRINT", c.command, 1);
    config.printerDevice = "prn";
    setText({"kept"});
    try {
      printText();
      ADD_FAILURE() << "no error raised";
    } catch (const ProgramError &e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(lastFileName, "prn");
    }
    EXPECT_EQ(textLines(), std::vector<std::string>{"kept"});
    windows = WindowStack();
  }
  unsetenv("CORVANEL_PRINT");
}

// The print command's own word for why it failed (lp's "No default
// destination", "not accepting jobs", "does not exist"; the shell's "not
// found" for a missing lp) names the cause in place of the general texts: its
// first line, in the PC set; a command that says nothing keeps message 80, and
// a later error, printing or not, is not given an old reason.
TEST_F(PrintTest, AFailingPrintCommandIsReportedInItsOwnWords) {
  messages.texts[80] = "Printer not ready";
  messages.texts[87] = "Device not available";
  struct Case {
    const char *command;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"echo 'lp: Error - No default destination.' >&2; exit 1", 25,
       "LPT1: lp: Error - No default destination."},
      {"printf '\\n  lp: Ziel \\303\\244 nimmt nichts an\\r\\nmore\\n' >&2; exit 1", 25,
       "LPT1: lp: Ziel \x84 nimmt nichts an"},
      {"exit 1", 25, "LPT1: Printer not ready"},
      {"echo 'a reason' >&2; exit 0", 0, ""},
      {"exit 2", 25, "LPT1: Printer not ready"},
      {"corvanel-no-such-print-command", 68, "corvanel-no-such-print-command: "},
  };
  config.printerDevice = "LPT1";
  setText({"kept"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    setenv("CORVANEL_PRINT", c.command, 1);
    try {
      printText();
      EXPECT_EQ(c.code, 0) << "no error raised";
    } catch (const ProgramError &e) {
      EXPECT_EQ(e.code, c.code);
      std::string text = errorTextFor(e.code);
      if (e.code == 68)
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
      else
        EXPECT_EQ(text, c.text);
    }
    windows = WindowStack();
  }
  lastFileName = "C:\\GONE\\X.TXT";
  EXPECT_EQ(errorTextFor(68), "C:\\GONE\\X.TXT: Device not available");
  unsetenv("CORVANEL_PRINT");
}

// A print command that hangs (a print server that does not answer) must not
// hang the program: Esc, as the notice says, ends it; nothing is reported.
TEST_F(PrintTest, EscEndsAPrintCommandThatHangs) {
  std::string out = dosHostPath(dir + "LATE.OUT", true);
  setenv("CORVANEL_PRINT", ("sleep 20; cat > '" + out + "'").c_str(), 1);
  config.printerDevice = "LPT1";
  setText({"text"});
  keysLater = {Esc};
  auto start = std::chrono::steady_clock::now();
  printText();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_TRUE(errorsShown.empty());
  EXPECT_EQ(windows.currentLevel, -1) << "the notice is closed";
  EXPECT_FALSE(fileExists(dir + "LATE.OUT"));
  unsetenv("CORVANEL_PRINT");
}

// While the print command runs the program sleeps until it ends or a key
// comes; it does not wake again and again to look.
TEST_F(PrintTest, TheWaitForAPrintCommandSleepsUntilItEnds) {
  std::string out = dosHostPath(dir + "SLOW.OUT", true);
  setenv("CORVANEL_PRINT", ("sleep 1; cat > '" + out + "'").c_str(), 1);
  config.printerDevice = "LPT1";
  setText({"text"});
  static int waits;
  waits = 0;
  headlessSetReadyProbe([] {
    waits++;
    return answerWait();
  });
  printText();
  EXPECT_TRUE(errorsShown.empty());
  EXPECT_TRUE(fileExists(dir + "SLOW.OUT")) << "the command ran to its end";
  EXPECT_LE(waits, 3) << "the wait for the command woke " << waits << " times";
  unsetenv("CORVANEL_PRINT");
}

TEST(PrinterPort, OnlyThePrinterDeviceNamesArePorts) {
  for (const char *port : {"LPT1", "lpt2", "LPT3:", "PRN", "PRN.TXT"})
    EXPECT_TRUE(printerIsPort(port)) << port;
  for (const char *file : {"LPT4", "C:\\OUT.PRN", "PRINTER", "LPT"})
    EXPECT_FALSE(printerIsPort(file)) << file;
}

} // namespace
