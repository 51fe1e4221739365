// Directory services: the shared search record, nested searches, existence
// tests and the current drive and directory, on a small tree in the home.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "tests/support/files.h"
#include "ui/dirsvc.h"

namespace fs = std::filesystem;

namespace {

// Runs the directory services against a small real tree: C:\DSV with two files and a subdirectory,
// and a second host folder mapped as drive A:. The search functions return true on failure and
// leave what they found in the global SearchRecord, so a test reads that record after each
// successful call. The current drive and the directory of each drive are process-wide state as
// well, which is why TearDown puts them back before it deletes the folders.
class DirServices : public ::testing::Test {
protected:
  void SetUp() override {
    dosMakeDir("C:\\DSV");
    dosMakeDir("C:\\DSV\\SUB");
    writeDosFile("C:\\DSV\\A.TXT", "abc");
    writeDosFile("C:\\DSV\\B.TXT", "b");
    // Drive A: is a host folder whose name C:\ does not list.
    driveA = fs::path(std::getenv("CORVANEL_HOME")) / "drive a";
    fs::create_directories(driveA / "temp");
    setenv("CORVANEL_DRIVE_A", driveA.c_str(), 1);
  }
  void TearDown() override {
    // The last test ends in A:\TEMP, so both drives go back to their root here. A: is reset while
    // its variable still maps it, and the folders are removed only when no drive stands in them.
    dosSetDrive('C');
    dosChangeDir("C:\\");
    dosChangeDir("A:\\");
    unsetenv("CORVANEL_DRIVE_A");
    fs::remove_all(driveA);
    fs::remove_all(dosDriveRoot('C') + "/DSV");
  }
  fs::path driveA;
};

// Collects a whole search as names, with "/" behind an entry whose directory bit 0x10 is set. The
// loop runs while failed is false, so a pattern without a match gives an empty list. It overwrites
// the shared record and any search in progress.
std::vector<std::string> listed(const std::string &pattern, int attributes) {
  std::vector<std::string> names;
  for (bool failed = findFirst(pattern, attributes); !failed; failed = findNext())
    names.push_back(SearchRecord.name + (SearchRecord.attribute & 0x10 ? "/" : ""));
  return names;
}

TEST_F(DirServices, SearchesFillTheSharedRecord) {
  ASSERT_FALSE(findFirst("C:\\DSV\\*.TXT", 0));
  EXPECT_EQ(SearchRecord.name, "A.TXT");
  EXPECT_EQ(SearchRecord.size, 3u);
  EXPECT_EQ(SearchRecord.attribute, 0);
  EXPECT_NE(SearchRecord.date, 0);
  ASSERT_FALSE(findNext());
  EXPECT_EQ(SearchRecord.name, "B.TXT");
  EXPECT_TRUE(findNext()); // failed: the record stays as it was
  EXPECT_EQ(SearchRecord.name, "B.TXT");

  using V = std::vector<std::string>;
  // Attribute 0x10 adds directories to the plain files instead of selecting them alone; with 0 the
  // same pattern drops "./", "../" and "SUB/".
  EXPECT_EQ(listed("C:\\DSV\\*.*", 0x10), (V{"./", "../", "A.TXT", "B.TXT", "SUB/"}));
  EXPECT_EQ(listed("C:\\DSV\\*.*", 0), (V{"A.TXT", "B.TXT"}));
  EXPECT_TRUE(findFirst("C:\\DSV\\*.DOC", 0));
  EXPECT_TRUE(findFirst("C:\\NOWHERE\\*.*", 0x10));
}

TEST_F(DirServices, SavedSearchSurvivesAnInnerSearch) {
  ASSERT_FALSE(findFirst("C:\\DSV\\*.TXT", 0));
  SavedSearch saved = saveSearch();
  ASSERT_FALSE(findFirst("C:\\DSV\\SUB\\*.*", 0x10));
  EXPECT_EQ(SearchRecord.name, ".");
  // The inner search has put "." into the record. Restoring must bring back the position too:
  // findNext then goes on to B.TXT and fails after it, as if nothing had come between.
  restoreSearch(saved);
  EXPECT_EQ(SearchRecord.name, "A.TXT");
  ASSERT_FALSE(findNext());
  EXPECT_EQ(SearchRecord.name, "B.TXT");
  EXPECT_TRUE(findNext());
}

TEST_F(DirServices, ExistenceTestsLeaveARunningSearchAlone) {
  ASSERT_FALSE(findFirst("C:\\DSV\\*.TXT", 0));
  EXPECT_TRUE(fileExists("C:\\DSV\\A.TXT"));
  EXPECT_TRUE(fileExists("c:\\dsv\\*.txt"));
  // A directory does not count as a file, although wildcards do match in fileExists.
  EXPECT_FALSE(fileExists("C:\\DSV\\SUB"));
  EXPECT_FALSE(fileExists("C:\\DSV\\NONE.TXT"));
  EXPECT_FALSE(fileExists("C:\\DSV\\BAD NAME.TXT"));
  EXPECT_TRUE(directoryExists("C:\\DSV\\SUB"));
  EXPECT_TRUE(directoryExists("c:\\dsv"));
  EXPECT_FALSE(directoryExists("C:\\DSV\\A.TXT"));
  EXPECT_FALSE(directoryExists("C:\\DSV\\NOPE"));
  EXPECT_EQ(SearchRecord.name, "A.TXT");
  ASSERT_FALSE(findNext());
  EXPECT_EQ(SearchRecord.name, "B.TXT");
}

TEST_F(DirServices, ProgramAndCurrentDirectory) {
  EXPECT_EQ(programDirectory(), "C:\\");
  EXPECT_EQ(currentDirectory(), "C:\\");
  changeDirectory("c:\\dsv\\sub");
  EXPECT_EQ(currentDirectory(), "C:\\DSV\\SUB");
  changeDirectory("..");
  EXPECT_EQ(currentDirectory(), "C:\\DSV");
  changeDirectory("C:\\NOPE"); // ignored
  EXPECT_EQ(currentDirectory(), "C:\\DSV");
  // A pattern without drive or path is searched in the current directory, here C:\DSV.
  EXPECT_EQ(listed("*.TXT", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(DirServices, ChangeDirectorySelectsTheDriveFirst) {
  changeDirectory("a:\\TEMP");
  EXPECT_EQ(dosCurrentDrive(), 'A');
  EXPECT_EQ(currentDirectory(), "A:\\TEMP");
  changeDirectory("A:\\MISSING"); // the drive is selected, the directory stays
  EXPECT_EQ(currentDirectory(), "A:\\TEMP");
  unsetenv("CORVANEL_DRIVE_Q");
  changeDirectory("q:\\x"); // an unmapped drive changes nothing
  EXPECT_EQ(currentDirectory(), "A:\\TEMP");
  // A bare drive letter selects the drive and keeps the directory it had: C: is still at its root,
  // and A: comes back to TEMP below.
  changeDirectory("c:");
  EXPECT_EQ(currentDirectory(), "C:\\");
  changeDirectory("a:");
  EXPECT_EQ(currentDirectory(), "A:\\TEMP");
}

} // namespace
