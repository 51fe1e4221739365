// The configuration record: byte layout, check byte, damage, atomic writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "frame/config.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "tests/support/files.h"
#include "ui/colours.h"
#include "ui/dirsvc.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// Checks how the settings in config and ColourTable become a record of 122 bytes and come back
// from it. buildConfigRecord and parseConfigRecord are the two directions in memory; writeConfig
// and readConfig add the file, and writeConfig acts only while configDirty is set. All of them
// work on global state, so tests wipe the settings before reading to prove where a value came
// from. xorOf folds a whole record into one byte, which must be 85.
unsigned char xorOf(const std::string &r) {
  unsigned char x = 0;
  for (char c : r) x ^= uint8_t(c);
  return x;
}

class ConfigTest : public ::testing::Test {
protected:
  // ColourTable lies outside config and needs its own reset. The path is set before the delete
  // because one test points it into a folder; the file goes because readConfig would find the
  // record of an earlier test.
  void SetUp() override {
    config = ConfigRecord();
    ColourTable = defaultColours;
    configDirty = false;
    newestFileSeen = 0;
    paths.configFile = "C:\\TZR.CFG";
    messages = MessageTable();
    messages.texts[62] = "record damaged";
    runFlags.batchMode = true; // error boxes close by themselves
    windows = WindowStack();
    if (fileExists(paths.configFile)) dosDelete(paths.configFile);
  }
};

TEST_F(ConfigTest, DefaultRecordLayout) {
  config.textDirectory = "C:\\";
  std::string r = buildConfigRecord();
  ASSERT_EQ(r.size(), 122u);
  EXPECT_EQ(xorOf(r), 85);
  EXPECT_EQ(r.substr(0, 6), "V1.10\x1a");
  // A switch takes two bytes, FF FF for on and 00 00 for off. The length 6 is given because the
  // literal contains zero bytes and would otherwise end after the first two.
  EXPECT_EQ(r.substr(7, 6),
            std::string("\xff\xff\0\0\xff\xff", 6)); // ignore case, no form feed, tabs
  EXPECT_EQ(uint8_t(r[13]), 5);                      // margin
  EXPECT_EQ(uint8_t(r[14]), 0);                      // no port
  EXPECT_EQ(r.substr(19, 12), "LPT1        ");
  EXPECT_EQ(r.substr(31, 3), "TXT");
  EXPECT_EQ(r.substr(34, 32), "C:\\" + std::string(29, ' '));
  EXPECT_EQ(r.substr(66, 10), std::string("\x07\x01\x00\x02\x00\x07\x07\x00\x00\x00", 10));
  EXPECT_EQ(uint8_t(r[76]), 24);
  EXPECT_EQ(r.substr(118, 4), std::string(4, '\0'));
}

TEST_F(ConfigTest, RoundTripKeepsEveryValue) {
  config.searchIgnoresCase = false;
  config.formFeedAfterPrint = true;
  config.printMargin = 12;
  config.comPort = 2;
  config.soundOn = false;
  config.printerDevice = "C:\\PRN.TXT";
  config.defaultExtension = "DOC";
  config.textDirectory = "D:\\LETTERS\\";
  config.textRows = 49;
  config.reserved = 0x5A;
  config.userName = "Anna Berg";
  config.ownAddress = "0A0B0C12AB34CD>AB";
  // Four different bytes, and ten different colours below, so that a swapped order would show.
  config.newestFileTime = 0x21A35C2E;
  ColourTable = {3, 14, 4, 15, 1, 11, 12, 0, 10, 13};
  ConfigRecord before = config;
  auto colours = ColourTable;
  std::string r = buildConfigRecord();
  // Wiping both makes sure that the values checked below come out of r.
  config = ConfigRecord();
  ColourTable = defaultColours;
  ASSERT_TRUE(parseConfigRecord(r));
  EXPECT_EQ(config.searchIgnoresCase, before.searchIgnoresCase);
  EXPECT_EQ(config.formFeedAfterPrint, true);
  EXPECT_EQ(config.printMargin, 12);
  EXPECT_EQ(config.comPort, 2);
  EXPECT_EQ(config.soundOn, false);
  EXPECT_EQ(config.printerDevice, "C:\\PRN.TXT");
  EXPECT_EQ(config.defaultExtension, "DOC");
  EXPECT_EQ(config.textDirectory, "D:\\LETTERS\\");
  EXPECT_EQ(config.textRows, 49);
  EXPECT_EQ(config.reserved, 0x5A);
  EXPECT_EQ(config.userName, "Anna Berg"); // inner blank kept
  EXPECT_EQ(config.ownAddress, "0A0B0C12AB34CD>AB");
  EXPECT_EQ(config.newestFileTime, 0x21A35C2E);
  EXPECT_EQ(ColourTable, colours);
}

TEST_F(ConfigTest, EveryChangedByteIsDamage) {
  std::string good = buildConfigRecord();
  for (size_t i = 0; i < good.size(); i++) {
    std::string bad = good;
    // Flipping one bit turns the XOR of the record from 85 into 84, whichever byte holds it,
    // padding and reserved bytes included.
    bad[i] = char(bad[i] ^ 0x01);
    EXPECT_FALSE(parseConfigRecord(bad)) << "byte " << i + 1;
  }
  // The byte cut off is the top byte of a file time of 0, so the XOR is still 85 and only the
  // length gives the damage away.
  EXPECT_FALSE(parseConfigRecord(good.substr(0, 121)));
  EXPECT_FALSE(parseConfigRecord(""));
}

TEST_F(ConfigTest, DamagedFileStopsWithItsName) {
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"zero bytes", ""},
      {"short", buildConfigRecord().substr(0, 60)},
      {"random", std::string("\x13\x99\x01\xfe garbage that is not a record at all, surely", 48)},
  };
  for (const Case &c : cases) {
    writeDosFile(paths.configFile, c.bytes);
    EXPECT_THROW(readConfig(), ProgramEnd) << c.name;
  }
}

// A folder of that name could never be written at quit: every start would
// ask for the identity again and lose it.
TEST_F(ConfigTest, AFolderInPlaceOfTheRecordStopsWithItsName) {
  paths.configFile = "C:\\CFGDIR\\TZR.CFG";
  if (!directoryExists("C:\\CFGDIR")) dosMakeDir("C:\\CFGDIR");
  if (!directoryExists(paths.configFile)) dosMakeDir(paths.configFile);
  messages.texts[127] = " is not a file";
  fileErrorSeen = false;
  EXPECT_THROW(readConfig(), ProgramEnd);
  EXPECT_TRUE(fileErrorSeen);
  EXPECT_EQ(config.userName, "");
}

TEST_F(ConfigTest, LongerFileUsesTheFirst122Bytes) {
  writeDosFile(paths.configFile, buildConfigRecord() + "trailing bytes");
  // The record was built with the default margin of 5, so finding 5 again shows that it was read
  // in spite of the extra bytes.
  config.printMargin = 0;
  readConfig();
  EXPECT_EQ(config.printMargin, 5);
}

TEST_F(ConfigTest, WriteOnlyWhenDirtyAndNeverDecreaseTheFileTime) {
  writeConfig();
  EXPECT_FALSE(fileExists(paths.configFile));
  config.newestFileTime = 5000;
  // The later of the two times is saved: 5000, hexadecimal 1388, is stored low byte first as 88 13
  // 00 00, and 7000 replaces it further down.
  newestFileSeen = 4000; // only older files this run
  configDirty = true;
  writeConfig();
  EXPECT_EQ(readDosFile(paths.configFile).substr(118, 4), std::string("\x88\x13\0\0", 4));
  newestFileSeen = 7000;
  configDirty = true;
  writeConfig();
  config = ConfigRecord();
  readConfig();
  EXPECT_EQ(config.newestFileTime, 7000);
  EXPECT_FALSE(saveTempLeft("C:\\"));
}

TEST_F(ConfigTest, ASaveKeepsWhatAnotherRunSavedMeanwhile) {
  // Two runs of one profile: each saves the settings it changed; the other's
  // changes, saved while this run went on, stay.
  config.userName = "Erika Muster";
  config.comPort = 1;
  configDirty = true;
  writeConfig();
  config = ConfigRecord();
  // Reading gives this run its starting values. At the save, a setting that still equals its
  // starting value takes the one now in the file.
  readConfig();
  ConfigRecord mine = config;
  config.comPort = 2; // the other run's changes
  config.userName = "Otto Normal";
  ColourTable[3] = 14;
  // Written straight to the file, past writeConfig, so that this run meets the other's changes
  // only when it saves.
  writeDosFile(paths.configFile, buildConfigRecord());
  config = mine;
  ColourTable = defaultColours;
  config.soundOn = !config.soundOn; // this run's change
  config.comPort = 1;               // set again as it was: no change
  configDirty = true;
  writeConfig();
  config = ConfigRecord();
  ColourTable = defaultColours;
  readConfig();
  EXPECT_EQ(config.soundOn, !mine.soundOn);
  EXPECT_EQ(config.comPort, 2);
  EXPECT_EQ(config.userName, "Otto Normal");
  EXPECT_EQ(ColourTable[3], 14);
}

TEST_F(ConfigTest, TheTextDirectoryIsStoredAsItCanBeFoundNextTime) {
  char tmpl[] = "/tmp/corvanel-run-drive-XXXXXX";
  std::string outside = mkdtemp(tmpl);
  std::string runDrive = dosNameOfHostFile(outside + "/a.txt", 30).substr(0, 3);
  ASSERT_TRUE(dosDriveMappedForRun(runDrive[0]));
  EXPECT_FALSE(dosDriveMappedForRun('C'));
  const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\VEXA\\"; // 35 characters
  // A drive mapped for one run cannot be counted on the next time, so paths.workDir is stored
  // instead. The field holds 32 characters: 32 letters D are kept whole, while the directory of 35
  // is stored as blanks and not cut.
  struct {
    std::string workDir, textDirectory, stored;
  } cases[] = {
      {"C:\\WORK\\", "C:\\MAIL\\", "C:\\MAIL\\"},
      {"C:\\WORK\\", runDrive, "C:\\WORK\\"},
      {"C:\\WORK\\", std::string(32, 'D'), std::string(32, 'D')},
      {deep, deep, ""},     // a deep gateway directory does not fit the field
      {deep, runDrive, ""}, // nor as the stand-in for a run's drive
  };
  for (auto &c : cases) {
    paths.workDir = c.workDir;
    config.textDirectory = c.textDirectory;
    configDirty = true;
    writeConfig();
    EXPECT_EQ(readDosFile(paths.configFile).substr(34, 32), padRight(c.stored, 32))
        << c.textDirectory;
    readConfig();
    EXPECT_EQ(config.textDirectory, c.stored);
  }
  rmdir(outside.c_str());
}

TEST_F(ConfigTest, TooLongTextIsAnIllegalFunctionCallAndKeepsTheOldRecord) {
  configDirty = true;
  writeConfig();
  std::string old = readDosFile(paths.configFile);
  // The error has to come before the old file is replaced, since the record must still be there
  // byte for byte afterwards.
  config.userName = std::string(21, 'x');
  configDirty = true;
  try {
    writeConfig();
    FAIL();
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(readDosFile(paths.configFile), old);
}

} // namespace
