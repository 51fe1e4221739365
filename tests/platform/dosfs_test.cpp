// The DOS view of the host. Each test gets a fixture tree made with host names
// of mixed case in the test's temporary home (drive C:) and a drive E: mapped
// to a temporary folder of its own.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/dosname.h"
#include "platform/error.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// The variable must be set when this is called, since a std::string cannot be built from a null
// pointer. Tests that remove or redirect CORVANEL_HOME work out their paths first.
std::string home() {
  return std::getenv("CORVANEL_HOME");
}

// Writes past the DOS layer, the way another program on the host would. The unnamed stream closes
// at the end of the statement, so the bytes can be read by whatever comes next.
void hostWrite(const fs::path &p, const std::string &bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so where the expected content is empty
// this does not prove that the file exists.
std::string hostRead(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Gives the code of the ProgramError that f raised, or 0 if it returned normally. Exceptions of
// other types pass through and fail the test.
int errorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const ProgramError &e) {
    return e.code;
  }
  return 0;
}

// Sets (or with nullptr removes) an environment variable for its lifetime.
class EnvVar {
public:
  // The old value is copied before setenv or unsetenv runs, because the pointer from getenv may
  // not outlive the change.
  EnvVar(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) had_ = true, old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // Guards for the same variable may be nested: they end in reverse order, so the inner one puts
  // back what the outer one had set.
  ~EnvVar() { had_ ? setenv(name_.c_str(), old_.c_str(), 1) : unsetenv(name_.c_str()); }

private:
  std::string name_, old_;
  // Tells a variable that was unset from one that was set to an empty text; old_ is empty in both
  // cases.
  bool had_ = false;
};

// Runs as an unprivileged user while it lives when the tests run as root, so
// that permission bits take effect.
class Unprivileged {
public:
  // Changes the effective user alone. The real user stays root, which is what lets the destructor
  // switch back. When the tests do not run as root, both ends do nothing.
  Unprivileged() : was_(geteuid()) {
    if (was_ == 0 && seteuid(65534) != 0) ADD_FAILURE() << "seteuid";
  }
  ~Unprivileged() {
    if (was_ == 0 && seteuid(0) != 0) ADD_FAILURE() << "seteuid back";
  }

private:
  uid_t was_;
};

// Collects the names in the order the search yields them, so the comparisons in the tests check
// the order as well. The DosSearch carries the place from dosFindFirst to each dosFindNext. No
// match and a search that cannot start both give an empty list.
Names found(const std::string &pattern, int attributes) {
  DosSearch s;
  DosEntry e;
  Names names;
  for (bool ok = dosFindFirst(pattern, attributes, s, e); ok; ok = dosFindNext(s, e))
    names.push_back(e.name);
  return names;
}

// Reads until dosReadLine returns false and then expects the end of the file, so a reader that
// stops early is noticed even where the lines would match.
Names readLines(const std::string &name) {
  int h = dosOpen(name, DosMode::Read);
  Names lines;
  for (std::string l; dosReadLine(h, l);) lines.push_back(l);
  EXPECT_TRUE(dosAtEnd(h));
  dosClose(h);
  return lines;
}

// Builds the folder Fix on drive C: and maps E: to a new temporary folder for each test. Open
// handles, the current drive, the current directories and the environment belong to the process,
// so they have to be put back, or the next test starts from the state of this one.
class DosTree : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::path(home()) / "Fix";
    // Clears what an interrupted run may have left; the tests compare complete listings.
    fs::remove_all(root);
    hostWrite(root / "notes.txt", "n");
    hostWrite(root / "Report.Txt", "report");
    hostWrite(root / "NOEXT", "");
    // The length is what the search test expects as the size of DATA.DAT.
    hostWrite(root / "data.dat", std::string(1234, 'd'));
    hostWrite(root / "Mail" / "ReadMe.Txt", "hello\r\n");
    // A folder with an extension: the mask *. must pass it over and *.DIR must find it.
    fs::create_directories(root / "sub.dir");
    // Host names the 8.3 view cannot hold, in a folder of their own.
    for (const char *n : {"Long file name.txt", "verylongname.txt", ".hidden", "a.b.c", "trailing.",
                          "\xC3\x9C"
                          "ber.txt",
                          "x.text", "semi;colon.txt", "plus+.txt"})
      hostWrite(root / "Long" / n, n);
    fs::create_directories(root / "Long" / "Long directory");
    // mkdtemp writes the final name over the X characters, so the template has to be an array that
    // can be changed, not a literal.
    char tmpl[] = "/tmp/corvanel-drive-e-XXXXXX";
    eRoot = mkdtemp(tmpl);
    // mkdtemp makes the folder with mode 0700. Without this, the user that Unprivileged switches
    // to could not enter it, and the permission tests would fail at the folder instead of at the
    // file under test.
    fs::permissions(eRoot, fs::perms(0755));
    setenv("CORVANEL_DRIVE_E", eRoot.c_str(), 1);
    dosCloseAll();
  }
  void TearDown() override {
    dosCloseAll();
    dosSetDrive('C');
    // Both current directories are reset while E: is still mapped, because dosChangeDir fails on
    // an unmapped drive. Otherwise E: could keep \SUB and the next test would resolve its relative
    // names there.
    dosChangeDir("C:\\");
    dosChangeDir("E:\\");
    unsetenv("CORVANEL_DRIVE_E");
    fs::remove_all(eRoot);
    fs::remove_all(root);
  }
  fs::path root, eRoot;
};

TEST(DosDrives, LettersMapToHostFolders) {
  EXPECT_EQ(dosDriveRoot('C'), home());
  EXPECT_EQ(dosDriveRoot('c'), home());
  {
    EnvVar d("CORVANEL_DRIVE_D", "/tmp/elsewhere");
    EXPECT_EQ(dosDriveRoot('D'), "/tmp/elsewhere");
  }
  {
    EnvVar d("CORVANEL_DRIVE_D", nullptr), h("HOME", "/tmp/user");
    // With no variable of its own, D: falls back to the user's home.
    EXPECT_EQ(dosDriveRoot('d'), "/tmp/user");
  }
  {
    EnvVar g("CORVANEL_DRIVE_G", "/tmp/g");
    EXPECT_EQ(dosDriveRoot('G'), "/tmp/g");
  }
  EnvVar q("CORVANEL_DRIVE_Q", nullptr);
  EXPECT_EQ(dosDriveRoot('Q'), "");
  EXPECT_EQ(dosDriveRoot('1'), "");
  // A letter that is not mapped is refused, and the current drive stays as it was.
  EXPECT_FALSE(dosSetDrive('Q'));
  EXPECT_EQ(dosCurrentDrive(), 'C');
  EXPECT_EQ(dosProgramPath(), "C:\\CORVANEL.EXE");
}

TEST(DosDrives, DefaultHomeIsCreatedOnFirstUse) {
  // Worked out before the guard below removes CORVANEL_HOME, which home() needs.
  fs::path tmp = fs::path(home()) / "default home";
  EnvVar c("CORVANEL_HOME", nullptr);
  {
    EnvVar x("XDG_DATA_HOME", (tmp / "data").c_str());
    EXPECT_EQ(dosDriveRoot('C'), (tmp / "data" / "corvanel").string());
    EXPECT_TRUE(fs::is_directory(tmp / "data" / "corvanel"));
  }
  {
    // An empty XDG_DATA_HOME counts as unset. Each block expects a different root within one
    // process, so the root cannot be fixed at the first lookup.
    EnvVar x("XDG_DATA_HOME", ""), h("HOME", (tmp / "user").c_str());
    EXPECT_EQ(dosDriveRoot('C'), (tmp / "user" / ".local/share/corvanel").string());
    EXPECT_TRUE(fs::is_directory(tmp / "user" / ".local/share/corvanel"));
  }
  {
    // A relative XDG_DATA_HOME would put the home wherever the program was
    // started from: it is no setting.
    EnvVar x("XDG_DATA_HOME", "relative/data"), h("HOME", (tmp / "user").c_str());
    EXPECT_EQ(dosDriveRoot('C'), (tmp / "user" / ".local/share/corvanel").string());
  }
  fs::remove_all(tmp);
}

TEST(DosDrives, WithoutHomeTheUsersHomeIsTakenFromThePasswordFile) {
  const struct passwd *pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // The cast gives the braced list a single element type; with a bare nullptr beside the texts the
  // type could not be deduced.
  for (const char *value : {static_cast<const char *>(nullptr), "", "relative/home"}) {
    EnvVar h("HOME", value);
    EXPECT_EQ(hostHomeDir(), pw->pw_dir) << (value ? value : "(unset)");
  }
  EnvVar h("HOME", "/some/where");
  EXPECT_EQ(hostHomeDir(), "/some/where");
}

TEST_F(DosTree, UnmappedDriveIsNotReady) {
  EnvVar q("CORVANEL_DRIVE_Q", nullptr);
  EXPECT_EQ(errorOf([] { dosOpen("Q:\\A.TXT", DosMode::Read); }), 71);
  EXPECT_EQ(errorOf([] { dosOpen("q:A.TXT", DosMode::Write); }), 71);
  EXPECT_EQ(errorOf([] { dosMakeDir("Q:\\NEW"); }), 71);
  EXPECT_EQ(found("Q:\\*.*", 0x10), Names{});
  EXPECT_FALSE(dosChangeDir("Q:\\"));
  // A letter mapped to a folder that does not exist gives the same code 71 as an unmapped one, not
  // the 76 of a missing folder further down the path.
  EnvVar missing("CORVANEL_DRIVE_Q", (root / "missing").c_str());
  EXPECT_EQ(errorOf([] { dosOpen("Q:\\A.TXT", DosMode::Write); }), 71);
}

TEST_F(DosTree, FullNamesFoldDotsAndUpperCase) {
  // The short names below are resolved against this directory. Climbing three levels from
  // \FIX\MAIL with ..\..\..\x stops at the root and gives C:\X.
  ASSERT_TRUE(dosChangeDir("c:\\fix\\mail"));
  struct {
    std::string in, out;
  } cases[] = {
      {"a.txt", "C:\\FIX\\MAIL\\A.TXT"},
      {"..\\..\\..\\x", "C:\\X"},
      {"\\", "C:\\"},
      {"c:/fix/./mail/../Notes.txt", "C:\\FIX\\NOTES.TXT"},
      {"C:", "C:\\FIX\\MAIL"},
      {"name.", "C:\\FIX\\MAIL\\NAME"},
      {"e:x", "E:\\X"},
      {"C:\\\\FIX\\", "C:\\FIX"},
      {"$tzr~1.$$$", "C:\\FIX\\MAIL\\$TZR~1.$$$"},
      {"NUL", "C:\\FIX\\MAIL\\NUL"},
  };
  // The conversion works on the text: C:\X need not exist, and NUL comes through as a name,
  // although opening it is refused with 64.
  for (auto &c : cases) EXPECT_EQ(dosFullName(c.in), c.out) << c.in;
  // Each of these breaks a rule of the 8.3 form: a name part above eight characters, an extension
  // above three, a second dot, a character that is not allowed, or no name part at all. A long
  // folder on the way counts as well.
  for (std::string bad : {"", "LONGFILENAME.TXT", "A.TEXT", "A.B.C", "A B.TXT", "A*.TXT", "A?.TXT",
                          "1:\\X", "\xE4.TXT", "A;B", "...", ".TXT", "C:\\TOOLONGDIR\\A"})
    EXPECT_EQ(errorOf([&] { dosFullName(bad); }), 64) << bad;
}

TEST(DosNames, DeviceNames) {
  // The drive, the folders, the extension and a closing colon are ignored; the last name alone
  // decides.
  for (std::string d :
       {"CON", "prn", "aux.txt", "C:\\MAIL\\NUL.TXT", "COM1", "com4", "LPT3.X", "A:lpt1", "PRN:"})
    EXPECT_TRUE(dosIsDeviceName(d)) << d;
  // A device name as a folder, as in CON\A.TXT, does not count here, yet the layer refuses to open
  // C:\NUL\X.TXT. COM5 and LPT4 are ordinary names, as the numbers end at COM4 and LPT3.
  for (std::string n : {"COM5", "LPT4", "CONX", "NULL", "MAIL\\CONFIG", "CON\\A.TXT", "COM", "C:"})
    EXPECT_FALSE(dosIsDeviceName(n)) << n;
}

TEST(DosNames, AliasesForNamesThe83ViewCannotHold) {
  using Table = std::map<std::string, std::string>;
  // The literal is split because a hex escape takes every hex digit that follows: the b of
  // "bersicht" would otherwise become part of \x9C.
  const std::string uml = "\xC3\x9C"                  // U with diaeresis
                          "bersicht M\xC3\xA4rz.txt"; // a with diaeresis
  // The table maps each DOS name to its host name. An alias takes up to six characters of the name
  // part in upper case, then ~ and a number, then up to three characters of the extension. Blanks
  // and earlier dots drop out: "a.b.c" becomes AB~1.C. A character DOS cannot hold becomes an
  // underscore, or its base letter as with U diaeresis. The euro sign is one character and gives
  // _, the two invalid bytes give __, and a name of blanks also ends up as _.
  struct {
    const char *what;
    Names hosts;
    Table names;
  } cases[] = {
      {"8.3 names are their own",
       {"notes.txt", "README"},
       {{"NOTES.TXT", "notes.txt"}, {"README", "README"}}},
      {"blanks, long names, extensions",
       {"Einsehen bitte.txt", "verylongname.text", "a.b.c", "trailing.", "x.y z"},
       {{"EINSEH~1.TXT", "Einsehen bitte.txt"},
        {"VERYLO~1.TEX", "verylongname.text"},
        {"AB~1.C", "a.b.c"},
        {"TRAILI~1", "trailing."},
        {"X~1.YZ", "x.y z"}}},
      {"characters a DOS name cannot hold",
       {uml, "semi;colon.txt", "\xE2\x82\xAC.txt", "   .txt", "\xFF\xFE.txt"},
       {{"UBERSI~1.TXT", uml},
        {"SEMI_C~1.TXT", "semi;colon.txt"},
        {"_~1.TXT", "   .txt"},
        {"_~2.TXT", "\xE2\x82\xAC.txt"},
        {"__~1.TXT", "\xFF\xFE.txt"}}},
      {"collisions count up in byte order",
       {"Einsehen bitte.txt", "Einsehen bitte 2.txt", "einsehen.html"},
       {{"EINSEH~1.TXT", "Einsehen bitte 2.txt"},
        {"EINSEH~2.TXT", "Einsehen bitte.txt"},
        {"EINSEH~1.HTM", "einsehen.html"}}},
      {"a real name wins over an alias",
       {"Einsehen bitte.txt", "EINSEH~1.TXT"},
       {{"EINSEH~1.TXT", "EINSEH~1.TXT"}, {"EINSEH~2.TXT", "Einsehen bitte.txt"}}},
      {"a name differing only in case, a device name and dot-files",
       {"dup.txt", "DUP.TXT", "aux", ".hidden", ".", ".."},
       {{"DUP.TXT", "DUP.TXT"}, {"DUP~1.TXT", "dup.txt"}, {"AUX~1", "aux"}}},
  };
  for (auto &c : cases) {
    EXPECT_EQ(dosDirectoryNames(c.hosts), c.names) << c.what;
    // The host lists a folder in no fixed order, so the aliases must not depend on the order of
    // the input.
    Names reversed(c.hosts.rbegin(), c.hosts.rend());
    EXPECT_EQ(dosDirectoryNames(reversed), c.names) << c.what << " (other order)";
  }

  // Aliases given out before stay with their names while a name that sorts
  // first arrives, and are free again once their file is gone.
  Table before = dosDirectoryNames({"Einsehen bitte.txt"});
  EXPECT_EQ(before, (Table{{"EINSEH~1.TXT", "Einsehen bitte.txt"}}));
  // The second argument is the table given out before. Without it "Einsehen bitte 2.txt" would get
  // number 1, as it sorts first, and an alias already in use would lead to another file.
  Table after = dosDirectoryNames({"Einsehen bitte.txt", "Einsehen bitte 2.txt"}, before);
  EXPECT_EQ(after, (Table{{"EINSEH~1.TXT", "Einsehen bitte.txt"},
                          {"EINSEH~2.TXT", "Einsehen bitte 2.txt"}}));
  // Number 1 is free again and goes to the new name, while the file that had number 2 keeps it
  // instead of moving up.
  EXPECT_EQ(
      dosDirectoryNames({"Einsehen bitte 2.txt", "Einsehen jetzt.txt"}, after),
      (Table{{"EINSEH~1.TXT", "Einsehen jetzt.txt"}, {"EINSEH~2.TXT", "Einsehen bitte 2.txt"}}));
  EXPECT_EQ(dosDirectoryNames({"Einsehen bitte.txt", "EINSEH~1.TXT"}, before),
            (Table{{"EINSEH~1.TXT", "EINSEH~1.TXT"}, {"EINSEH~2.TXT", "Einsehen bitte.txt"}}))
      << "a real name still wins";

  // Past nine the name part gives up a character for the number.
  Names many;
  // Starting at 101 gives every number three digits, so byte order equals counting order. With 1
  // to 11, "10" would sort before "2" and the indices below would not fit.
  for (int i = 1; i <= 11; i++) many.push_back("report number " + std::to_string(100 + i) + ".txt");
  Table table = dosDirectoryNames(many);
  EXPECT_EQ(table["REPORT~1.TXT"], many[0]);
  EXPECT_EQ(table["REPORT~9.TXT"], many[8]);
  // Five letters, the ~ and two digits make eight characters again: REPOR~10.
  EXPECT_EQ(table["REPOR~10.TXT"], many[9]);
  EXPECT_EQ(table["REPOR~11.TXT"], many[10]);
  // Looking up a missing key with [] adds an empty entry, so the size is checked after the lookups
  // and also shows that there are no further names.
  EXPECT_EQ(table.size(), 11u);
}

TEST_F(DosTree, LongNamesOpenAndSaveTheRealFile) {
  // The .hidden file has no DOS name and is missing from the list; the folder "Long directory"
  // appears because 0x10 asks for folders too.
  EXPECT_EQ(found("C:\\FIX\\LONG\\*.*", 0x10),
            (Names{".", "..", "AB~1.C", "LONGDI~1", "LONGFI~1.TXT", "PLUS_~1.TXT", "SEMI_C~1.TXT",
                   "TRAILI~1", "UBER~1.TXT", "VERYLO~1.TXT", "X~1.TEX"}));
  EXPECT_EQ(readDosFile("c:\\fix\\long\\longfi~1.txt"), "Long file name.txt");
  writeDosFile("C:\\FIX\\LONG\\UBER~1.TXT", "saved");
  EXPECT_EQ(hostRead(root / "Long" /
                     "\xC3\x9C"
                     "ber.txt"),
            "saved");
  // The alias is a view of the host name. If it were created as a file, the text would land in a
  // second file beside the real one.
  EXPECT_FALSE(fs::exists(root / "Long" / "UBER~1.TXT"));
  writeDosFile("C:\\FIX\\LONG\\LONGDI~1\\IN.TXT", "inside");
  EXPECT_EQ(hostRead(root / "Long" / "Long directory" / "IN.TXT"), "inside");
  // Nothing stands before the dot, so the name is refused as malformed (64), not reported as
  // missing (53).
  EXPECT_EQ(errorOf([] { dosOpen("C:\\FIX\\LONG\\.HIDDEN", DosMode::Read); }), 64);
  // A file saved anew keeps the host name.
  dosSaveFile("C:\\FIX\\LONG\\VERYLO~1.TXT", "replaced");
  EXPECT_EQ(hostRead(root / "Long" / "verylongname.txt"), "replaced");
  // A save that left a second file behind, under the alias or a temporary name, would show here if
  // its DOS name began with V.
  EXPECT_EQ(found("C:\\FIX\\LONG\\V*.*", 0), Names{"VERYLO~1.TXT"});
  // A name that sorts first arriving while the alias is in use does not take
  // it over: saving still writes the file that was opened.
  hostWrite(root / "Long" / "verylongname 0.txt", "newcomer");
  writeDosFile("C:\\FIX\\LONG\\VERYLO~1.TXT", "saved again");
  EXPECT_EQ(hostRead(root / "Long" / "verylongname.txt"), "saved again");
  EXPECT_EQ(hostRead(root / "Long" / "verylongname 0.txt"), "newcomer");
  EXPECT_EQ(readDosFile("C:\\FIX\\LONG\\VERYLO~2.TXT"), "newcomer");
}

// The first drive letter from D: on that nothing maps yet.
char freeDrive() {
  char d = 'D';
  while (d <= 'Z' && !dosDriveRoot(d).empty()) d++;
  return d;
}

TEST_F(DosTree, HostFilesOpenThroughTheDriveThatHoldsThem) {
  fs::path cwd = fs::current_path();
  // The relative paths below start from this folder. The working directory belongs to the process,
  // so it is put back at the end, and the checks in between use EXPECT so that a failed one still
  // gets there.
  fs::current_path(root / "Mail");
  hostWrite(eRoot / "Sub" / "e.txt", "e");
  struct {
    std::string path, name;
  } cases[] = {
      {"./ReadMe.Txt", "C:\\FIX\\MAIL\\README.TXT"},
      {"ReadMe.Txt", "C:\\FIX\\MAIL\\README.TXT"},
      {"../notes.txt", "C:\\FIX\\NOTES.TXT"},
      {"../../Fix/Long/Long file name.txt", "C:\\FIX\\LONG\\LONGFI~1.TXT"},
      {(root / "Report.Txt").string(), "C:\\FIX\\REPORT.TXT"},
      {(eRoot / "Sub" / "e.txt").string(), "E:\\SUB\\E.TXT"},
      {home() + "//Fix/./Mail/../notes.txt", "C:\\FIX\\NOTES.TXT"},
      {"../*.txt", "C:\\FIX\\*.txt"},
  };
  // The second argument is the longest name the caller can take; the longest result here,
  // C:\FIX\LONG\LONGFI~1.TXT, has 24 characters. In a pattern the folder is translated and the
  // mask itself stays as typed.
  for (auto &c : cases) EXPECT_EQ(dosNameOfHostFile(c.path, 30), c.name) << c.path;
  fs::current_path(cwd);
}

TEST_F(DosTree, HostFilesNoDriveReachesGetADriveOfTheirOwn) {
  // A hidden directory on the way, a name too long for the fields, a folder
  // outside every drive: each maps the next free letter to its directory.
  hostWrite(root / ".cache" / "x.txt", "hidden dir");
  hostWrite(root / "Deep1234" / "Deep5678" / "Deep9012" / "letter.txt", "deep");
  char tmpl[] = "/tmp/corvanel-outside-XXXXXX";
  fs::path outside = mkdtemp(tmpl);
  hostWrite(outside / "out.txt", "outside");
  struct {
    fs::path file;
    std::string name;
  } cases[] = {
      {root / ".cache" / "x.txt", "X.TXT"},
      {root / "Deep1234" / "Deep5678" / "Deep9012" / "letter.txt", "LETTER.TXT"},
      {outside / "out.txt", "OUT.TXT"},
  };
  for (auto &c : cases) {
    std::string name = dosNameOfHostFile(c.file.string(), 30);
    // The letter depends on what is already mapped, so it is cut off and checked by itself.
    ASSERT_EQ(name.substr(1), ":\\" + c.name) << c.file;
    EXPECT_GE(name[0], 'D');
    // The drive root is the resolved path, so the folder is made canonical before comparing; a
    // link on the way to it would otherwise make the two differ.
    EXPECT_EQ(dosDriveRoot(name[0]), fs::canonical(c.file.parent_path()).string());
    EXPECT_EQ(readDosFile(name), hostRead(c.file));
    // The same directory again goes through the drive it now has.
    EXPECT_EQ(dosNameOfHostFile(c.file.string(), 30), name);
  }
  // The next one takes the first free letter.
  char d = freeDrive();
  char tmpl2[] = "/tmp/corvanel-outside-XXXXXX";
  fs::path other = mkdtemp(tmpl2);
  hostWrite(other / "in.txt", "inner");
  EXPECT_EQ(dosNameOfHostFile((other / "in.txt").string(), 30), std::string(1, d) + ":\\IN.TXT");
  fs::remove_all(other);
  // A deep name that fits a wider field keeps its drive.
  fs::create_directories(root / "Deep1234" / "Deep5678" / "Deep9013");
  // The name has 35 characters: too long for the 30 used above, which would map a new drive, but
  // within 60.
  EXPECT_EQ(dosNameOfHostFile((root / "Deep1234" / "Deep5678" / "Deep9013" / "x").string(), 60),
            "C:\\FIX\\DEEP1234\\DEEP5678\\DEEP9013\\X");
  fs::remove_all(outside);
}

// New names are remembered for the whole run: this test has a folder of its own.
TEST_F(DosTree, NewHostFilesAreCreatedUnderTheNameGiven) {
  fs::create_directories(root / "Fresh");
  // The file does not exist yet. Its alias is given out now and has to lead back to this exact
  // host name when the file is first written.
  std::string longName = dosNameOfHostFile((root / "Fresh" / "Brief an Anna.txt").string(), 30);
  EXPECT_EQ(longName, "C:\\FIX\\FRESH\\BRIEFA~1.TXT");
  std::string shortName = dosNameOfHostFile((root / "Fresh" / "fresh.txt").string(), 30);
  EXPECT_EQ(shortName, "C:\\FIX\\FRESH\\FRESH.TXT");
  // Giving out the name creates nothing: reading it still reports a missing file.
  EXPECT_EQ(errorOf([&] { dosOpen(longName, DosMode::Read); }), 53);
  EXPECT_FALSE(fs::exists(root / "Fresh" / "Brief an Anna.txt"));
  writeDosFile(shortName, "short");
  dosSaveFile(longName, "long");
  EXPECT_EQ(hostRead(root / "Fresh" / "Brief an Anna.txt"), "long");
  EXPECT_EQ(hostRead(root / "Fresh" / "fresh.txt"), "short");
  // A name first met through a host path keeps its case. One first met as a DOS name is created in
  // upper case, as NEW.TXT is in ComponentsMatchWhateverCaseTheHostUses.
  EXPECT_FALSE(fs::exists(root / "Fresh" / "FRESH.TXT"));
  EXPECT_EQ(found("C:\\FIX\\FRESH\\*.TXT", 0), (Names{"BRIEFA~1.TXT", "FRESH.TXT"}));
}

TEST_F(DosTree, HostFilesThatCannotBeOpened) {
  // Placed on E:, where the unprivileged user can reach it, so the refusal comes from the mode of
  // the file itself.
  hostWrite(eRoot / "Locked.txt", "secret");
  fs::permissions(eRoot / "Locked.txt", fs::perms::none);
  hostWrite(root / "Mail" / ".profile", "hidden");
  // The codes part the reasons: 76 for a path that does not lead to a folder, 75 for something
  // that is not a regular file, 64 for a name with no DOS form.
  struct {
    std::string path;
    int code;
  } cases[] = {
      {(root / "NoDir" / "a.txt").string(), 76},
      {(root / "notes.txt" / "a.txt").string(), 76},
      {(root / "Mail").string(), 75},
      {(root / "Mail").string() + "/", 75},
      {(root / "Mail").string() + "/..", 75},
      {"/dev/null", 75},
      {(root / "Mail" / ".profile").string(), 64},
      {(root / "Mail" / "*.too.many").string(), 64},
  };
  for (auto &c : cases)
    EXPECT_EQ(errorOf([&] { dosNameOfHostFile(c.path, 30); }), c.code) << c.path;
  // Comes last, since it holds to the end of the test and the fixture above needs the rights of
  // the starting user.
  Unprivileged guard;
  EXPECT_EQ(errorOf([&] { dosNameOfHostFile((eRoot / "Locked.txt").string(), 30); }), 70);
}

TEST_F(DosTree, DeviceNamesAreNeverHostFiles) {
  // The last name has the device on the way as a folder, which is refused too. If one of them got
  // through, a host file called NUL or CON.TXT would appear, which the checks at the end look for.
  for (std::string name : {"NUL", "C:\\FIX\\con.txt", "prn", "C:\\FIX\\MAIL\\LPT1.DAT", "aux",
                           "COM3", "C:\\NUL\\X.TXT"}) {
    EXPECT_EQ(errorOf([&] { dosOpen(name, DosMode::Write); }), 64) << name;
    EXPECT_EQ(errorOf([&] { dosOpen(name, DosMode::Read); }), 64) << name;
    // The second argument allows a last name that does not exist yet; a device name is refused
    // even then.
    EXPECT_EQ(errorOf([&] { dosHostPath(name, true); }), 64) << name;
  }
  EXPECT_EQ(errorOf([] { dosMakeDir("C:\\FIX\\AUX"); }), 64);
  EXPECT_EQ(errorOf([] { dosDelete("C:\\FIX\\NUL"); }), 64);
  EXPECT_FALSE(fs::exists(root / "CON.TXT"));
  EXPECT_FALSE(fs::exists(fs::path(home()) / "NUL"));
  EXPECT_FALSE(fs::exists(root / "AUX"));
}

TEST_F(DosTree, UsableNamesAreExactlyThoseTheLayerCreates) {
  for (std::string name : {"A.TXT", "readme", "$TZR~1.$$$", "{A}.(B)", "NUL.TXT", "CON", "COM1.DOC",
                           "README.TEXT", "A.B.C", "ABCDEFGHI", "[A].TXT",
                           "\x81"
                           "BER.TXT",
                           "A B", ".TXT", "", "LPT4", "COM5.X"}) {
    // The reference is a real attempt to create the file, so dosNameUsable cannot drift away from
    // the rules that dosOpen applies. The empty name leads to the folder itself, which cannot be
    // opened for writing.
    bool created = errorOf([&] { dosClose(dosOpen("C:\\FIX\\" + name, DosMode::Write)); }) == 0;
    EXPECT_EQ(dosNameUsable(name), created) << name;
  }
}

TEST_F(DosTree, ComponentsMatchWhateverCaseTheHostUses) {
  EXPECT_EQ(readDosFile("C:\\FIX\\MAIL\\README.TXT"), "hello\r\n");
  EXPECT_EQ(readDosFile("c:\\fix\\mail\\readme.txt"), "hello\r\n");
  EXPECT_EQ(dosHostPath("C:\\FIX\\MAIL\\README.TXT"), (root / "Mail" / "ReadMe.Txt").string());

  writeDosFile("C:\\FIX\\MAIL\\README.TXT", "new");
  EXPECT_EQ(hostRead(root / "Mail" / "ReadMe.Txt"), "new");
  // Writing to an existing file must go to the name the host has. A second file differing only in
  // case would make the DOS name ambiguous.
  EXPECT_FALSE(fs::exists(root / "Mail" / "README.TXT"));

  writeDosFile("c:\\fix\\mail\\new.txt", "x");
  EXPECT_EQ(hostRead(root / "Mail" / "NEW.TXT"), "x");
  dosMakeDir("c:\\fix\\newdir");
  EXPECT_TRUE(fs::is_directory(root / "NEWDIR"));
  // With true, a missing last name is allowed and comes back in upper case; without it the same
  // name gives 53.
  EXPECT_EQ(dosHostPath("c:\\fix\\mail\\fresh.txt", true), (root / "Mail" / "FRESH.TXT").string());
  EXPECT_EQ(errorOf([] { dosHostPath("c:\\fix\\mail\\fresh.txt"); }), 53);
  // Named whether it exists or not: what exists keeps its host case.
  EXPECT_EQ(dosHostPathAsNamed("c:\\fix\\mail\\gone\\x.txt"),
            (root / "Mail" / "GONE" / "X.TXT").string());
  // Even a file used as a folder is no obstacle here: the rest of the path is put behind it as
  // text.
  EXPECT_EQ(dosHostPathAsNamed("C:\\FIX\\NOTES.TXT\\A"), (root / "notes.txt" / "A").string());
  EXPECT_EQ(errorOf([] { dosHostPathAsNamed("C:\\FIX\\LPT1"); }), 64);
}

TEST_F(DosTree, HostNamesDifferingOnlyInCaseAreOneDosName) {
  hostWrite(root / "dup.txt", "lower");
  hostWrite(root / "DUP.TXT", "upper");
  hostWrite(root / "twin.TXT", "second");
  hostWrite(root / "Twin.txt", "first");
  // The host name that is spelled exactly like the DOS name wins. Where neither is, as with the
  // twins, the first in byte order does: "Twin.txt" comes before "twin.TXT" because T sorts before
  // t.
  EXPECT_EQ(readDosFile("C:\\FIX\\DUP.TXT"), "upper");
  EXPECT_EQ(readDosFile("C:\\FIX\\TWIN.TXT"), "first");
  // The name that lost has an alias such as DUP~1.TXT, which these masks do not match, so one
  // entry is left.
  EXPECT_EQ(found("C:\\FIX\\?W?N.*", 0), Names{"TWIN.TXT"});
  EXPECT_EQ(found("C:\\FIX\\DUP.*", 0), Names{"DUP.TXT"});
}

TEST_F(DosTree, CurrentDirectoryPerDrive) {
  EXPECT_EQ(dosCurrentDrive(), 'C');
  EXPECT_EQ(dosCurrentDir('C'), "\\");
  ASSERT_TRUE(dosChangeDir("c:\\fix\\mail"));
  EXPECT_EQ(dosCurrentDir('C'), "\\FIX\\MAIL");
  EXPECT_EQ(readDosFile("README.TXT"), "hello\r\n");
  EXPECT_EQ(readDosFile("..\\NOTES.TXT"), "n");
  // ".." never climbs above the drive's root.
  EXPECT_EQ(readDosFile("..\\..\\..\\..\\FIX\\NOTES.TXT"), "n");
  EXPECT_TRUE(dosChangeDir(".."));
  EXPECT_EQ(dosCurrentDir('C'), "\\FIX");
  EXPECT_TRUE(dosChangeDir("..\\..\\.."));
  EXPECT_EQ(dosCurrentDir('C'), "\\");
  // A failed change returns false without an exception and leaves the directory alone, as the
  // check after the loop shows.
  for (std::string bad : {"C:\\FIX\\NOPE", "C:\\FIX\\NOTES.TXT", "C:\\FIX\\TOOLONGDIR", "", "1:\\"})
    EXPECT_FALSE(dosChangeDir(bad)) << bad;
  EXPECT_EQ(dosCurrentDir('C'), "\\");

  hostWrite(eRoot / "Sub" / "x.txt", "e");
  // This sets the directory that E: remembers but does not make E: the current drive; dosSetDrive
  // does that.
  ASSERT_TRUE(dosChangeDir("e:\\sub"));
  EXPECT_EQ(dosCurrentDrive(), 'C');
  EXPECT_EQ(dosCurrentDir('E'), "\\SUB");
  EXPECT_EQ(readDosFile("E:X.TXT"), "e");
  EXPECT_EQ(dosFullName("e:x.txt"), "E:\\SUB\\X.TXT");
  ASSERT_TRUE(dosSetDrive('e'));
  EXPECT_EQ(dosCurrentDrive(), 'E');
  EXPECT_EQ(readDosFile("X.TXT"), "e");
  EXPECT_EQ(dosFullName("\\A"), "E:\\A");
}

TEST_F(DosTree, SearchMasks) {
  // The mask *. asks for names with no extension, while N* without a dot also finds NOTES.TXT. A
  // plain NOTES has no wildcard and does not match NOTES.TXT. The attribute 0x10 adds folders to
  // the files instead of replacing them.
  struct {
    std::string pattern;
    int attributes;
    Names names;
  } cases[] = {
      {"C:\\FIX\\*.*", 0, {"DATA.DAT", "NOEXT", "NOTES.TXT", "REPORT.TXT"}},
      {"C:\\FIX\\*", 0, {"DATA.DAT", "NOEXT", "NOTES.TXT", "REPORT.TXT"}},
      {"C:\\FIX\\*.", 0, {"NOEXT"}},
      {"c:\\fix\\*.txt", 0, {"NOTES.TXT", "REPORT.TXT"}},
      {"C:\\FIX\\?OTES.*", 0, {"NOTES.TXT"}},
      {"C:\\FIX\\N*", 0, {"NOEXT", "NOTES.TXT"}},
      {"C:\\FIX\\NOTES.TXT", 0, {"NOTES.TXT"}},
      {"C:\\FIX\\NOTES", 0, {}},
      {"C:\\FIX\\NOTE?.TXT", 0, {"NOTES.TXT"}},
      {"C:\\FIX\\NOTES?.TXT", 0, {"NOTES.TXT"}}, // "?" also matches the padding
      {"C:\\FIX\\*.T?T", 0, {"NOTES.TXT", "REPORT.TXT"}},
      {"C:\\FIX\\MAIL", 0, {}},
      {"C:\\FIX\\*.*",
       0x10,
       {".", "..", "DATA.DAT", "LONG", "MAIL", "NOEXT", "NOTES.TXT", "REPORT.TXT", "SUB.DIR"}},
      {"C:\\FIX\\*.", 0x10, {".", "..", "LONG", "MAIL", "NOEXT"}},
      {"C:\\FIX\\*.DIR", 0x10, {"SUB.DIR"}},
      {"C:\\FIX\\MAIL", 0x10, {"MAIL"}},
      {"C:\\FIX\\MAIL\\*.*", 0x10, {".", "..", "README.TXT"}},
      {"C:\\FIX\\MAIL\\..", 0x10, {".."}},
  };
  for (auto &c : cases) EXPECT_EQ(found(c.pattern, c.attributes), c.names) << c.pattern;

  // The root holds whatever else the home and the resource folder contain, so single names are
  // looked up instead of comparing the list. Having no parent, it must not list "..".
  Names rootDirs = found("C:\\*.*", 0x10);
  EXPECT_NE(std::find(rootDirs.begin(), rootDirs.end(), "FIX"), rootDirs.end());
  EXPECT_EQ(std::find(rootDirs.begin(), rootDirs.end(), ".."), rootDirs.end());

  ASSERT_TRUE(dosChangeDir("C:\\FIX"));
  EXPECT_EQ(found("*.TXT", 0), (Names{"NOTES.TXT", "REPORT.TXT"}));
  EXPECT_EQ(found("C:MAIL\\*.*", 0), Names{"README.TXT"});
}

TEST_F(DosTree, SearchEntriesCarryAttributeTimeAndSize) {
  // Sets access and modification time from local time. The value -1 in tm_isdst lets mktime work
  // out whether summer time applies. The lambda returns nothing, which ASSERT_EQ needs in order to
  // leave it.
  auto setTime = [](const fs::path &p, int year, int mon, int day, int h, int m, int s) {
    struct tm t = {};
    t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = day;
    t.tm_hour = h, t.tm_min = m, t.tm_sec = s, t.tm_isdst = -1;
    struct timespec ts[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
  };
  setTime(root / "data.dat", 2024, 3, 15, 13, 45, 31);
  setTime(root / "notes.txt", 1975, 6, 1, 12, 0, 0);
  setTime(root / "Mail", 2001, 12, 31, 23, 59, 58);

  DosSearch s;
  DosEntry e;
  ASSERT_TRUE(dosFindFirst("C:\\FIX\\DATA.DAT", 0, s, e));
  EXPECT_EQ(e.name, "DATA.DAT");
  EXPECT_EQ(e.attribute, 0);
  EXPECT_EQ(e.size, 1234u);
  // The date is packed as years since 1980, month and day: 44 << 9 | 3 << 5 | 15 is 22639.
  EXPECT_EQ(e.date, (2024 - 1980) << 9 | 3 << 5 | 15);
  // Five bits hold the seconds in steps of two, so 31 seconds are stored as 15 and the odd second
  // is lost.
  EXPECT_EQ(e.time, 13 << 11 | 45 << 5 | 15);
  EXPECT_FALSE(dosFindNext(s, e));

  ASSERT_TRUE(dosFindFirst("C:\\FIX\\NOTES.TXT", 0, s, e));
  EXPECT_EQ(e.date, 1 << 5 | 1); // before 1980: the first day DOS can hold
  EXPECT_EQ(e.time, 0);

  ASSERT_TRUE(dosFindFirst("C:\\FIX\\MAIL", 0x10, s, e));
  EXPECT_EQ(e.attribute, 0x10);
  EXPECT_EQ(e.size, 0u);
  EXPECT_EQ(e.date, (2001 - 1980) << 9 | 12 << 5 | 31);
  EXPECT_EQ(e.time, 23 << 11 | 59 << 5 | 29);
}

// A directory's listing is kept between lookups: what changes on the host
// meanwhile must show at once, and a file made here under one case must not
// be made a second time when another program made it under another.
TEST_F(DosTree, KeptListingsFollowTheHost) {
  // This first search gets the folder's listing kept; each step after it changes the folder and
  // must be seen by the very next call.
  EXPECT_EQ(found("C:\\FIX\\*.TXT", 0), (Names{"NOTES.TXT", "REPORT.TXT"}));
  writeDosFile("C:\\FIX\\NEW.TXT", "ours");
  hostWrite(root / "later.txt", "theirs");
  EXPECT_EQ(found("C:\\FIX\\*.TXT", 0), (Names{"LATER.TXT", "NEW.TXT", "NOTES.TXT", "REPORT.TXT"}));
  EXPECT_EQ(readDosFile("C:\\FIX\\LATER.TXT"), "theirs");
  fs::remove(root / "later.txt");
  EXPECT_EQ(errorOf([] { dosOpen("C:\\FIX\\LATER.TXT", DosMode::Read); }), 53);
  fs::rename(root / "Report.Txt", root / "moved.txt");
  EXPECT_EQ(readDosFile("C:\\FIX\\MOVED.TXT"), "report");
  // The host makes the file in lower case after the listing was last read. Writing by the
  // upper-case name has to find it instead of creating AGAIN.TXT beside it.
  hostWrite(root / "again.txt", "x");
  writeDosFile("C:\\FIX\\AGAIN.TXT", "y");
  EXPECT_EQ(hostRead(root / "again.txt"), "y");
  EXPECT_FALSE(fs::exists(root / "AGAIN.TXT"));
  // The folder made anew under the same name is listed anew.
  EXPECT_EQ(found("C:\\FIX\\MAIL\\*.*", 0), Names{"README.TXT"});
  // The path stays the same but leads to a different folder, so a listing kept by path alone would
  // still show README.TXT.
  fs::remove_all(root / "Mail");
  hostWrite(root / "Mail" / "other.txt", "o");
  EXPECT_EQ(found("C:\\FIX\\MAIL\\*.*", 0), Names{"OTHER.TXT"});
}

// A search for a plain name is a lookup: it must find what the search of all
// names finds for it, by case, alias, attribute and in the resource folder.
TEST_F(DosTree, PlainNameFindsWhatTheWholeSearchFinds) {
  hostWrite(root / "Long" / "Abc.txt", "a");
  for (const std::string dir : {"C:\\FIX\\", "C:\\FIX\\LONG\\", "C:\\"})
    for (int attributes : {0, 0x10}) {
      DosSearch s;
      DosEntry all, one;
      // The outer search goes on while the inner one starts and ends, each with its own DosSearch.
      // A place shared between them would cut the outer loop short or repeat names.
      for (bool ok = dosFindFirst(dir + "*.*", attributes, s, all); ok; ok = dosFindNext(s, all)) {
        if (all.name == "." || all.name == "..") continue;
        DosSearch t;
        ASSERT_TRUE(dosFindFirst(dir + all.name, attributes, t, one)) << dir << all.name;
        EXPECT_EQ(one.name, all.name);
        EXPECT_EQ(one.size, all.size) << all.name;
        EXPECT_EQ(one.attribute, all.attribute) << all.name;
        // A plain name can match once at most, so the search has to be over after the first hit.
        EXPECT_FALSE(dosFindNext(t, one));
      }
    }
  EXPECT_EQ(found("C:\\FIX\\SUB.DIR", 0), Names{});
  EXPECT_EQ(found("C:\\FIX\\SUB.DIR", 0x10), Names{"SUB.DIR"});
  EXPECT_EQ(found("C:\\FIX\\NONE.TXT", 0x10), Names{});
  EXPECT_EQ(found("C:\\TZR-E.MSG", 0), Names{"TZR-E.MSG"}); // from the resource folder
}

TEST_F(DosTree, SearchesNeverThrow) {
  EnvVar q("CORVANEL_DRIVE_Q", nullptr);
  // Opening files by such names raises errors such as 64, 71 or 76. A search gives an empty list
  // instead; found() catches nothing, so an exception would fail the test.
  for (std::string p :
       {"C:\\NOPE\\*.*", "Q:\\*.*", "C:\\FIX\\TOOLONGNAME.*", "C:\\FIX\\A.B.C", "C:\\FIX\\",
        "1:\\*.*", "C:\\NUL\\*.*", "", "C:\\FIX\\NOTES.TXT\\*.*", "C:\\FIX\\LONG DIRECTORY\\*.*"})
    EXPECT_EQ(found(p, 0x10), Names{}) << p;
}

TEST_F(DosTree, ResourceFolderStandsBehindTheRoot) {
  fs::path res = fs::path(home()) / "resource folder";
  hostWrite(res / "Tzr-X.msg", "installed");
  fs::create_directories(res / "EXTRA");
  EnvVar r("CORVANEL_RESOURCES", res.c_str());
  EXPECT_EQ(hostResourceDir(), res.string());

  EXPECT_EQ(readDosFile("C:\\TZR-X.MSG"), "installed");
  EXPECT_EQ(found("C:\\TZR-X.*", 0x10), Names{"TZR-X.MSG"});
  Names all = found("C:\\*.*", 0x10);
  // Folders inside the resource folder do not show through; its files do.
  EXPECT_EQ(std::find(all.begin(), all.end(), "EXTRA"), all.end());
  // Only reads and searches of the root see it; nothing can change it.
  EXPECT_EQ(errorOf([] { dosOpen("C:\\FIX\\TZR-X.MSG", DosMode::Read); }), 53);
  // An open that could change the file does not see the installed copy and reports it as missing
  // (53), not as access denied.
  EXPECT_EQ(errorOf([] { dosOpen("C:\\TZR-X.MSG", DosMode::ReadWrite); }), 53);
  EXPECT_EQ(errorOf([] { dosDelete("C:\\TZR-X.MSG"); }), 53);
  EXPECT_EQ(errorOf([] { dosRename("C:\\TZR-X.MSG", "C:\\OTHER.MSG"); }), 53);

  // The write creates a file in the home, and from then on that one hides the installed file in
  // reads and searches.
  writeDosFile("C:\\TZR-X.MSG", "home copy");
  EXPECT_EQ(hostRead(res / "Tzr-X.msg"), "installed");
  EXPECT_EQ(readDosFile("C:\\TZR-X.MSG"), "home copy");
  DosSearch s;
  DosEntry e;
  ASSERT_TRUE(dosFindFirst("C:\\TZR-X.MSG", 0, s, e));
  EXPECT_EQ(e.size, 9u);
  // Both folders now hold the name, but it is listed once.
  EXPECT_FALSE(dosFindNext(s, e));
  // TearDown clears Fix and the E: folder only, so what a test puts straight into the home has to
  // be removed here, or later tests would find it.
  fs::remove(fs::path(home()) / "TZR-X.MSG");
  fs::remove_all(res);
}

// A home that cannot be made (its place is a file) still lets the message
// file be read from the resource folder; and it is not writable, nor is a
// write-protected one.
TEST_F(DosTree, HomeThatCannotBeWritten) {
  fs::path res = fs::path(home()) / "res", blocker = fs::path(home()) / "blocker";
  hostWrite(res / "TZR-X.MSG", "installed");
  hostWrite(blocker, "a file");
  EXPECT_TRUE(dosDriveWritable('C'));
  {
    EnvVar r("CORVANEL_RESOURCES", res.c_str());
    // A folder cannot be made below a regular file, so creating this home fails whatever rights
    // the user has.
    EnvVar h("CORVANEL_HOME", (blocker / "home").c_str());
    EXPECT_EQ(readDosFile("C:\\TZR-X.MSG"), "installed");
    EXPECT_FALSE(dosDriveWritable('C'));
    EXPECT_EQ(errorOf([] { dosOpen("C:\\TZR.LOG", DosMode::Append); }), 71);
  }
  fs::path locked = fs::path(home()) / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  {
    EnvVar h("CORVANEL_HOME", locked.c_str());
    // Root passes over permission bits, so without the switch a locked folder would still count as
    // writable.
    Unprivileged user;
    EXPECT_FALSE(dosDriveWritable('C'));
  }
  // The write permission comes back before the folder is removed.
  fs::permissions(locked, fs::perms::owner_all);
  fs::remove_all(locked);
  fs::remove_all(res);
  fs::remove(blocker);
}

TEST(HostResources, CompiledFolderWithoutTheVariable) {
  EnvVar r("CORVANEL_RESOURCES", nullptr);
  EXPECT_EQ(hostResourceDir(), CORVANEL_RESOURCE_DIR);
}

TEST_F(DosTree, ErrorCodes) {
  // Files that are none: reading them would wait for a writer or never end.
  ASSERT_EQ(mkfifo((eRoot / "pipe.txt").c_str(), 0644), 0);
  int writer = ::open((eRoot / "pipe.txt").c_str(), O_RDWR); // so that no open of it waits
  // Opened as if it were a file, this would deliver zeros without end, so the kind of file has to
  // be judged behind the link.
  fs::create_symlink("/dev/zero", eRoot / "zero.txt");
  // 53 means that the last name is missing, 76 that the way to it is, whether a folder is absent
  // or a file stands in its place. 75 covers things of the wrong kind and also a folder that
  // already exists. The cases run one after another on the same tree, so a refused operation must
  // not change what the later ones rely on.
  struct {
    const char *what;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"read a missing file", [] { dosOpen("C:\\FIX\\MISSING.TXT", DosMode::Read); }, 53},
      {"update a missing file", [] { dosOpen("C:\\FIX\\MISSING.TXT", DosMode::ReadWrite); }, 53},
      {"read in a missing dir", [] { dosOpen("C:\\FIX\\NODIR\\A.TXT", DosMode::Read); }, 76},
      {"write in a missing dir", [] { dosOpen("C:\\FIX\\NODIR\\A.TXT", DosMode::Write); }, 76},
      {"a file on the way", [] { dosOpen("C:\\FIX\\NOTES.TXT\\A.TXT", DosMode::Write); }, 76},
      {"open a directory", [] { dosOpen("C:\\FIX\\MAIL", DosMode::Read); }, 75},
      {"write a directory", [] { dosOpen("C:\\FIX\\MAIL", DosMode::Write); }, 75},
      {"read a FIFO", [] { dosOpen("E:\\PIPE.TXT", DosMode::Read); }, 75},
      {"read a device", [] { dosOpen("E:\\ZERO.TXT", DosMode::Read); }, 75},
      {"bad name", [] { dosOpen("C:\\FIX\\TOOLONGNAME.TXT", DosMode::Write); }, 64},
      {"delete a missing file", [] { dosDelete("C:\\FIX\\MISSING.TXT"); }, 53},
      {"delete a directory", [] { dosDelete("C:\\FIX\\MAIL"); }, 75},
      {"rename a missing file", [] { dosRename("C:\\FIX\\MISSING.TXT", "C:\\FIX\\B.TXT"); }, 53},
      {"rename onto a file", [] { dosRename("C:\\FIX\\NOTES.TXT", "C:\\FIX\\REPORT.TXT"); }, 58},
      {"rename into a missing dir", [] { dosRename("C:\\FIX\\NOTES.TXT", "C:\\NO\\A.TXT"); }, 76},
      {"rename across drives", [] { dosRename("C:\\FIX\\NOTES.TXT", "E:\\NOTES.TXT"); }, 74},
      {"make an existing dir", [] { dosMakeDir("C:\\FIX\\MAIL"); }, 75},
      {"make a dir over a file", [] { dosMakeDir("C:\\FIX\\NOTES.TXT"); }, 75},
      {"make a dir in a missing dir", [] { dosMakeDir("C:\\FIX\\NO\\NEW"); }, 76},
      {"close an unknown handle", [] { dosClose(999); }, 52},
      {"read an unknown handle", [] { dosAtEnd(0); }, 52},
  };
  for (auto &c : cases) EXPECT_EQ(errorOf(c.op), c.code) << c.what;
  ::close(writer);
  // The refused renames and the attempt to make a folder over the file must have left both texts
  // as they were.
  EXPECT_EQ(hostRead(root / "notes.txt"), "n");
  EXPECT_EQ(hostRead(root / "Report.Txt"), "report");
}

TEST_F(DosTree, PermissionDenied) {
  hostWrite(eRoot / "ro.txt", "keep");
  fs::permissions(eRoot / "ro.txt", fs::perms(0444));
  hostWrite(eRoot / "Locked" / "f.txt", "f");
  // Mode 0555 lets the folder be entered and read but not changed. Deleting needs write access to
  // the folder, so it is refused whatever the mode of the file.
  fs::permissions(eRoot / "Locked", fs::perms(0555));
  Unprivileged guard;
  for (DosMode m : {DosMode::Write, DosMode::Append, DosMode::ReadWrite})
    EXPECT_EQ(errorOf([&] { dosOpen("E:\\RO.TXT", m); }), 70);
  EXPECT_EQ(errorOf([] { dosMakeDir("E:\\LOCKED\\NEW"); }), 70);
  EXPECT_EQ(errorOf([] { dosDelete("E:\\LOCKED\\F.TXT"); }), 70);
  EXPECT_EQ(errorOf([] { writeDosFile("E:\\LOCKED\\NEW.TXT", "x"); }), 70);
  EXPECT_EQ(readDosFile("E:\\RO.TXT"), "keep");
}

TEST_F(DosTree, TextLinesEndAtCrLfLfOrCr) {
  // CR LF is one ending, but LF CR is two: "a\n\rb" gives a, an empty line and b. An ending at the
  // close of the file starts no further line, while text without an ending still counts as one.
  // The last case gives its length, 6, because a zero byte inside the literal would otherwise end
  // the string.
  struct {
    std::string bytes;
    Names lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"", {}},
      {std::string("a\0b\r\nc", 6), {std::string("a\0b", 3), "c"}},
  };
  for (auto &c : cases) {
    writeDosFile("C:\\FIX\\LINES.TXT", c.bytes);
    EXPECT_EQ(readLines("C:\\FIX\\LINES.TXT"), c.lines) << c.bytes;
  }
  // Long lines, and a CR LF that host reads split between its two bytes.
  for (size_t n : {4094, 4095, 4096, 8191, 10000}) {
    // With 4095 characters the CR is byte 4095 and the LF byte 4096, counted from 0, so a read of
    // 4096 bytes parts them. 8191 does the same one block later. Taken as two endings, they would
    // add an empty line before y.
    writeDosFile("C:\\FIX\\LINES.TXT", std::string(n, 'x') + "\r\ny\r\n");
    EXPECT_EQ(readLines("C:\\FIX\\LINES.TXT"), (Names{std::string(n, 'x'), "y"})) << n;
  }
}

TEST_F(DosTree, ReadsAndWritesKeepTheirPlaceAfterLineReading) {
  writeDosFile("C:\\FIX\\MIX.TXT", "line1\r\nline2\r\nrest");
  int h = dosOpen("C:\\FIX\\MIX.TXT", DosMode::ReadWrite);
  std::string line, raw(7, '\0');
  ASSERT_TRUE(dosReadLine(h, line));
  EXPECT_EQ(line, "line1");
  // Line reading may fetch more than the line it returns. The place must still be just behind
  // "line1\r\n", so that these seven bytes are the whole second line.
  ASSERT_EQ(dosRead(h, raw.data(), raw.size()), 7u);
  EXPECT_EQ(raw, "line2\r\n");
  dosWrite(h, "REST");
  // Two lines of 7 bytes and the 4 of REST make 18: the write replaced "rest" and was not put at
  // the end.
  EXPECT_EQ(dosFileSize(h), 18);
  dosSeek(h, 0);
  ASSERT_TRUE(dosReadLine(h, line));
  EXPECT_EQ(line, "line1");
  EXPECT_FALSE(dosAtEnd(h));
  dosClose(h);
  EXPECT_EQ(readDosFile("C:\\FIX\\MIX.TXT"), "line1\r\nline2\r\nREST");
}

TEST_F(DosTree, AppendWriteAndTruncate) {
  for (const char *part : {"ab", "cd"}) {
    int h = dosOpen("C:\\FIX\\LOG.TXT", DosMode::Append);
    dosWrite(h, part);
    dosClose(h);
  }
  EXPECT_EQ(readDosFile("C:\\FIX\\LOG.TXT"), "abcd");
  writeDosFile("C:\\FIX\\LOG.TXT", "x");
  EXPECT_EQ(readDosFile("C:\\FIX\\LOG.TXT"), "x");

  writeDosFile("C:\\FIX\\CUT.TXT", "abcdef");
  int h = dosOpen("C:\\FIX\\CUT.TXT", DosMode::ReadWrite);
  // The place decides where the file is cut: after this seek two of the six bytes remain.
  dosSeek(h, 2);
  dosWrite(h, std::string()); // writing nothing truncates here
  EXPECT_EQ(dosFileSize(h), 2);
  dosClose(h);
  EXPECT_EQ(readDosFile("C:\\FIX\\CUT.TXT"), "ab");
}

TEST_F(DosTree, AFullDiskLeavesNoPartOfAnAppend) {
  writeDosFile("C:\\FIX\\LOG.TXT", "line 1\r\n");
  for (DosMode mode : {DosMode::Append, DosMode::ReadWrite}) {
    int h = dosOpen("C:\\FIX\\LOG.TXT", mode);
    dosInjectFault(1, DosFault::NoSpace); // the write gets half its bytes out
    EXPECT_EQ(errorOf([&] { dosAppend(h, "line 2\r\n"); }), 61);
    dosInjectFault(0, DosFault::NoSpace);
    // In the ReadWrite round nothing moved the place to the end first; dosAppend goes there by
    // itself.
    dosAppend(h, "line 3\r\n");
    dosClose(h);
    EXPECT_EQ(readDosFile("C:\\FIX\\LOG.TXT"), "line 1\r\nline 3\r\n");
    writeDosFile("C:\\FIX\\LOG.TXT", "line 1\r\n");
  }
}

TEST_F(DosTree, ALockedOpenWaitsAndFollowsTheNameToTheFileNowThere) {
  // Update creates and never truncates.
  int h = dosOpen("C:\\FIX\\QUEUE.TXT", DosMode::Update);
  dosWrite(h, "kept");
  dosClose(h);
  dosClose(dosOpen("C:\\FIX\\QUEUE.TXT", DosMode::Update));
  EXPECT_EQ(hostRead(root / "QUEUE.TXT"), "kept");

  // Another run holds the lock, deletes the file and ends: the waiting open
  // goes to the file the name leads to afterwards, not to the deleted one.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Output still in the stdio buffers would be copied into the child and could be printed twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int held = dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Append);
    // The byte tells the parent that the lock is held; without it the parent might get the lock
    // first and nothing would be tested. The child leaves by _exit, so it does not run the exit
    // handlers it shares with the test program.
    if (write(ready[1], "x", 1) != 1) _exit(1);
    // Holds the lock for 100 ms after the signal. The parent expects at least 50 ms, which leaves
    // room for a late start of its clock.
    usleep(100000);
    dosAppend(held, "child");
    dosDelete("C:\\FIX\\QUEUE.TXT");
    dosClose(held);
    _exit(0);
  }
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  auto start = std::chrono::steady_clock::now();
  // The file this open first reached is gone by the time the lock is free. Unless the name is
  // looked up again, the text would go into a file that no name leads to.
  h = dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Append);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  dosAppend(h, "parent");
  dosClose(h);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's text went away with the deleted file, so "childparent" here would mean that the
  // file had not been replaced.
  EXPECT_EQ(hostRead(root / "QUEUE.TXT"), "parent");
  close(ready[0]);
  close(ready[1]);
}

TEST_F(DosTree, AWaitForALockHeldByAStoppedRunIsToldAndEndsWhenItGoesOn) {
  std::vector<std::string> told; // what the hook was given, in order
  pid_t holder = 0;
  // The hook hears true when a wait begins and false once the lock is had. It takes holder by
  // reference, because the process number is not known until the fork below.
  dosLockWaitHook = [&](const std::string &name, bool waiting) {
    told.push_back(name + (waiting ? " waiting" : " had"));
    if (waiting) kill(holder, SIGCONT); // the user brings the other run back
  };
  dosClose(dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Update));
  EXPECT_EQ(told, std::vector<std::string>{}) << "a lock had at once is no wait";

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  fflush(nullptr);
  holder = fork();
  if (holder == 0) {
    int held = dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Append);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    raise(SIGSTOP); // stopped in the middle of its change
    dosAppend(held, "child");
    dosClose(held);
    _exit(0);
  }
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  // If the hook is not called, nobody wakes the holder and the open below would hang; after five
  // seconds this process does it, and the comparison of told then fails.
  pid_t watchdog = fork(); // a wait that is never told ends too, later
  if (watchdog == 0) {
    sleep(5);
    kill(holder, SIGCONT);
    _exit(0);
  }
  int h = dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Append);
  dosAppend(h, "parent");
  dosClose(h);
  // The hook refers to local variables of this test, so it must be gone before they are.
  dosLockWaitHook = nullptr;
  // The watchdog is stopped and waited for before the holder is reaped, so it cannot signal a
  // process number that is already free again.
  kill(watchdog, SIGKILL);
  waitpid(watchdog, nullptr, 0);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(told,
            (std::vector<std::string>{"C:\\FIX\\QUEUE.TXT waiting", "C:\\FIX\\QUEUE.TXT had"}));
  // The holder finished its change before the lock passed on, so its text comes first.
  EXPECT_EQ(hostRead(root / "QUEUE.TXT"), "childparent");
  close(ready[0]);
  close(ready[1]);
}

// Makes every flock and every record lock of this process fail with err, as
// on a file system without locks (some shared folders of virtual machines,
// NFS without its lock service).
bool failLocksWith(int err) {
  // The upper bits tell the kernel to skip the call, the lower ones hold the errno that the caller
  // sees.
  const unsigned fail = SECCOMP_RET_ERRNO | (unsigned(err) & SECCOMP_RET_DATA);
  // The two numbers in a jump are how many instructions to skip if it matches and if it does not.
  // flock skips 4 and lands on the failing return; a call other than fcntl skips 4 from the next
  // line and is allowed. For fcntl the command in args[1] decides, and just the two F_OFD commands
  // fail. Adding or removing a line means counting all these distances again.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, fail),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{sizeof code / sizeof code[0], code};
  // An ordinary user may install a filter only after giving up new privileges. Neither step can be
  // undone in a process, so this is to be called in a child.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(DosTree, WithoutLocksOnTheFileSystemFilesAreChangedAsByOneRun) {
  for (int err : {ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL}) {
    writeDosFile("C:\\FIX\\QUEUE.TXT", "line 1\r\n");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // Status 100 says that the filter could not be installed, which skips the test instead of
      // failing it. 101 and 102 tell the two steps apart that report failure by a return value;
      // other codes come from the layer.
      if (!failLocksWith(err)) _exit(100);
      int code = errorOf([] {
        int h = dosOpenLocked("C:\\FIX\\QUEUE.TXT", DosMode::Append);
        dosAppend(h, "line 2\r\n");
        // Claiming a byte has to succeed as well: with no locks to be had, nobody else can be seen
        // holding it.
        if (!dosClaimByte(h, 0)) raiseError(101);
        dosClose(h);
        if (!dosChangeLocked("C:\\FIX\\QUEUE.TXT", [](int file) { dosAppend(file, "line 3\r\n"); }))
          raiseError(102);
      });
      _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "errno " << err;
    EXPECT_EQ(hostRead(root / "QUEUE.TXT"), "line 1\r\nline 2\r\nline 3\r\n") << err;
  }
}

TEST_F(DosTree, AFileSizeLimitIsAFullDiskNotTheEnd) {
  // ulimit -f: the kernel would end the program by SIGXFSZ.
  pid_t pid = fork();
  if (pid == 0) {
    // A process without privileges cannot raise a hard limit again, so it is set in a child and
    // the tests that follow can still write files of any size.
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int h = dosOpen("C:\\FIX\\BIG.DAT", DosMode::Write);
    // The 4096 bytes go past the limit of 1024, and the layer has to report 61, the code of a full
    // disk.
    int code = errorOf([&] { dosWrite(h, std::string(4096, 'x')); });
    _exit(code == 61 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // If the signal were not held off, the child would not have exited by itself, and its number is
  // printed.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The host names in a folder, to see that no temporary file is left behind.
Names hostNames(const fs::path &dir) {
  Names names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // directory_iterator has no fixed order; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

fs::perms modeOf(const fs::path &p) {
  // status follows links, so for a link this is the mode of its target.
  return fs::status(p).permissions();
}

TEST_F(DosTree, SaveReplacesTheFileWhole) {
  hostWrite(root / "config.cfg", "old");
  Names before = hostNames(root);
  dosSaveFile("C:\\FIX\\CONFIG.CFG", "new");
  EXPECT_EQ(hostRead(root / "config.cfg"), "new");
  EXPECT_EQ(hostNames(root), before) << "no second name, no temporary file";
  // A new file gets its upper-case DOS name and the mode the umask leaves.
  mode_t mask = umask(022);
  dosSaveFile("C:\\FIX\\fresh.cfg", "first");
  umask(mask);
  EXPECT_EQ(hostRead(root / "FRESH.CFG"), "first");
  EXPECT_EQ(modeOf(root / "FRESH.CFG"), fs::perms(0644));
}

// A save cut off by a kill or a power cut leaves its hidden temporary file;
// the next save in that folder removes it, but not one of a save still
// running in another process.
TEST_F(DosTree, ASaveRemovesTheTemporaryFilesOfDeadSaves) {
  // The child ends at once and is waited for, so its number belongs to no running process when the
  // save looks at it.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::string stale = ".corvanel-save-" + std::to_string(dead) + "-a1b2c3";
  // The number in the name tells whose save it was. The parent process is certain to be another
  // one and normally still running.
  std::string running = ".corvanel-save-" + std::to_string(getppid()) + "-d4e5f6";
  // Drive E: is a new folder for each test: a folder is swept once per run.
  fs::path e = eRoot;
  hostWrite(e / stale, std::string(1000, 'x'));
  hostWrite(e / running, "being written");
  hostWrite(e / "MAIL" / stale, "another folder");
  dosSaveFile("E:\\CONFIG.CFG", "new");
  EXPECT_FALSE(fs::exists(e / stale));
  EXPECT_TRUE(fs::exists(e / running));
  EXPECT_TRUE(fs::exists(e / "MAIL" / stale)) << "only the folder of the save";
  EXPECT_EQ(hostRead(e / "CONFIG.CFG"), "new");
  hostWrite(e / stale, "left by a later kill");
  dosSaveFile("E:\\CONFIG.CFG", "newer");
  // Sweeping takes place at the first save in a folder, so this file stays although its process is
  // dead.
  EXPECT_TRUE(fs::exists(e / stale)) << "swept once per run";
}

TEST_F(DosTree, SaveCopyTakesARangeOfAnOpenFile) {
  std::string source;
  // i * 7 alone would repeat every 256 bytes; the second term shifts the pattern, so a block
  // copied from the wrong offset shows.
  for (int i = 0; i < 200000; i++) source += char(i * 7 + i / 251);
  hostWrite(root / "mailbox.mmr", source);
  hostWrite(root / "out.bin", "old");
  Names before = hostNames(root);
  int h = dosOpen("C:\\FIX\\MAILBOX.MMR", DosMode::ReadWrite);
  struct Case {
    long offset;
    size_t count;
    size_t expected; // bytes that come out: the file may end before the count
  };
  for (Case c :
       {Case{7, 150000, 150000}, Case{0, 0, 0}, Case{199990, 100, 10}, Case{250000, 5, 0}}) {
    // The source has 200000 bytes: from 199990 only 10 of the 100 asked for exist, and from 250000
    // there are none, which leaves an empty file and is no error.
    dosSaveCopy("C:\\FIX\\OUT.BIN", h, c.offset, c.count);
    EXPECT_EQ(hostRead(root / "out.bin"),
              source.substr(std::min(size_t(c.offset), source.size()), c.expected))
        << c.offset << " " << c.count;
  }
  // A full disk takes half the copy: the old content stays, no temporary file.
  dosSaveCopy("C:\\FIX\\OUT.BIN", h, 0, 10);
  dosInjectFault(2, DosFault::NoSpace);
  EXPECT_EQ(errorOf([&] { dosSaveCopy("C:\\FIX\\OUT.BIN", h, 0, 100000); }), 61);
  dosInjectFault(0, DosFault::NoSpace);
  dosClose(h);
  // These are the ten bytes of the last good copy. Half of the larger one must not show, so the
  // target may be replaced only when the copy is complete.
  EXPECT_EQ(hostRead(root / "out.bin"), source.substr(0, 10));
  EXPECT_EQ(hostNames(root), before);
}

TEST_F(DosTree, SaveKeepsModeOwnerAndLinks) {
  // A private letter stays private.
  hostWrite(root / "private.txt", "old");
  fs::permissions(root / "private.txt", fs::perms(0600));
  dosSaveFile("C:\\FIX\\PRIVATE.TXT", "new");
  EXPECT_EQ(hostRead(root / "private.txt"), "new");
  EXPECT_EQ(modeOf(root / "private.txt"), fs::perms(0600));

  // A link is kept; the file it points to (here on another drive) gets the text.
  hostWrite(eRoot / "real" / "letter.txt", "old");
  fs::permissions(eRoot / "real" / "letter.txt", fs::perms(0640));
  fs::create_symlink(eRoot / "real" / "letter.txt", root / "letter.txt");
  // A relative target counts from the folder of the link, here Fix, and not from the working
  // directory.
  fs::create_symlink("Mail/ReadMe.Txt", root / "relative.txt");
  dosSaveFile("C:\\FIX\\LETTER.TXT", "linked");
  dosSaveFile("C:\\FIX\\RELATIVE.TXT", "relative");
  EXPECT_TRUE(fs::is_symlink(root / "letter.txt"));
  EXPECT_TRUE(fs::is_symlink(root / "relative.txt"));
  EXPECT_EQ(hostRead(eRoot / "real" / "letter.txt"), "linked");
  EXPECT_EQ(hostRead(root / "Mail" / "ReadMe.Txt"), "relative");
  EXPECT_EQ(modeOf(eRoot / "real" / "letter.txt"), fs::perms(0640));
  // A save through a link replaces the file at the far end, so this is a folder where a temporary
  // file could be left over.
  EXPECT_EQ(hostNames(eRoot / "real"), Names{"letter.txt"});

  // The owner is kept where the process may set it.
  if (geteuid() != 0) GTEST_SKIP() << "keeping another owner needs root";
  // The save has to hand the new file to this user and group; made by root, it would otherwise
  // belong to root.
  ASSERT_EQ(chown((root / "private.txt").c_str(), 65534, 65534), 0);
  dosSaveFile("C:\\FIX\\PRIVATE.TXT", "owned");
  struct stat st;
  ASSERT_EQ(stat((root / "private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(DosTree, SaveFailuresLeaveTheOldFile) {
  // A link that points nowhere: the file is not found, nothing is created.
  fs::create_symlink(root / "gone.txt", root / "dangling.txt");
  EXPECT_EQ(errorOf([] { dosSaveFile("C:\\FIX\\DANGLING.TXT", "x"); }), 53);
  EXPECT_TRUE(fs::is_symlink(root / "dangling.txt"));
  EXPECT_FALSE(fs::exists(root / "gone.txt"));
  // A link into a directory the user cannot write: access denied, the target
  // keeps its text and no temporary file is left.
  hostWrite(eRoot / "Locked" / "f.txt", "keep");
  // The file itself may be written by anybody; it is the folder that refuses, because replacing a
  // file changes the folder's entries.
  fs::permissions(eRoot / "Locked" / "f.txt", fs::perms(0666));
  fs::permissions(eRoot / "Locked", fs::perms(0555));
  fs::create_symlink(eRoot / "Locked" / "f.txt", eRoot / "locked.txt");
  // A write-protected file in a directory that may be written is not replaced.
  hostWrite(eRoot / "Open" / "ro.txt", "read only");
  // Here it is the other way round. The system would allow a new file to be put in place of
  // ro.txt, so the layer has to look at the mode of the old one itself.
  fs::permissions(eRoot / "Open", fs::perms(0777));
  fs::permissions(eRoot / "Open" / "ro.txt", fs::perms(0444));
  {
    Unprivileged guard;
    EXPECT_EQ(errorOf([] { dosSaveFile("E:\\LOCKED.TXT", "x"); }), 70);
    EXPECT_EQ(errorOf([] { dosSaveFile("E:\\OPEN\\RO.TXT", "x"); }), 70);
  }
  EXPECT_EQ(hostRead(eRoot / "Open" / "ro.txt"), "read only");
  EXPECT_EQ(hostNames(eRoot / "Open"), Names{"ro.txt"});
  EXPECT_EQ(hostRead(eRoot / "Locked" / "f.txt"), "keep");
  EXPECT_EQ(hostNames(eRoot / "Locked"), Names{"f.txt"});
  EXPECT_EQ(errorOf([] { dosSaveFile("C:\\FIX\\MAIL", "x"); }), 75);
  EXPECT_EQ(errorOf([] { dosSaveFile("C:\\FIX\\NODIR\\A.TXT", "x"); }), 76);
  // A FIFO, or a link to one, is no file: it stays as it is.
  ASSERT_EQ(mkfifo((eRoot / "pipe.txt").c_str(), 0644), 0);
  // The link is followed before the kind of file is judged; replacing either name would turn the
  // pipe into a plain file.
  fs::create_symlink(eRoot / "pipe.txt", eRoot / "topipe.txt");
  for (const char *name : {"E:\\PIPE.TXT", "E:\\TOPIPE.TXT"})
    EXPECT_EQ(errorOf([&] { dosSaveFile(name, "x"); }), 75) << name;
  EXPECT_TRUE(fs::is_fifo(eRoot / "pipe.txt"));
  EXPECT_EQ(hostNames(eRoot), (Names{"Locked", "Open", "locked.txt", "pipe.txt", "topipe.txt"}));
}

TEST_F(DosTree, FilesThisRunWroteAreKnownUntilSomebodyElseChangesThem) {
  writeDosFile("C:\\FIX\\OWN.TXT", "mine");
  dosSaveFile("C:\\FIX\\SAVED.TXT", "saved");
  int h = dosOpen("C:\\FIX\\LOG.TXT", DosMode::Append);
  dosWrite(h, "line\r\n");
  dosClose(h);
  for (const char *name : {"C:\\FIX\\OWN.TXT", "c:\\fix\\saved.txt", "C:\\FIX\\LOG.TXT"})
    EXPECT_TRUE(dosFileUnchanged(name)) << name;
  // Read, or put there by another program: not ours, until remembered.
  readDosFile("C:\\FIX\\NOTES.TXT");
  // Reading does not count as writing, so the file becomes known only through dosRememberFile.
  EXPECT_FALSE(dosFileUnchanged("C:\\FIX\\NOTES.TXT"));
  dosRememberFile("C:\\FIX\\NOTES.TXT");
  EXPECT_TRUE(dosFileUnchanged("C:\\FIX\\NOTES.TXT"));
  // Another program writes over them: no longer the files this run left.
  hostWrite(root / "OWN.TXT", "the gateway's");
  hostWrite(root / "notes.txt", "a new text");
  EXPECT_FALSE(dosFileUnchanged("C:\\FIX\\OWN.TXT"));
  EXPECT_FALSE(dosFileUnchanged("C:\\FIX\\NOTES.TXT"));
  // A missing file and an unmapped drive answer false instead of raising an error.
  EXPECT_FALSE(dosFileUnchanged("C:\\FIX\\MISSING.TXT"));
  EXPECT_FALSE(dosFileUnchanged("Q:\\X.TXT"));
}

TEST_F(DosTree, Rename) {

  // The target goes to another folder and gets an upper-case host name, like any name the layer
  // creates.
  dosRename("C:\\FIX\\NOTES.TXT", "c:\\fix\\mail\\moved.txt");
  EXPECT_EQ(hostRead(root / "Mail" / "MOVED.TXT"), "n");
  EXPECT_FALSE(fs::exists(root / "notes.txt"));
  dosRename("C:\\FIX\\SUB.DIR", "C:\\FIX\\OTHER");
  EXPECT_TRUE(fs::is_directory(root / "OTHER"));
}

TEST_F(DosTree, HandlesAreSmallAndCloseAllEndsThem) {
  int a = dosOpen("C:\\FIX\\NOTES.TXT", DosMode::Read);
  int b = dosOpen("C:\\FIX\\REPORT.TXT", DosMode::Read);
  EXPECT_GE(a, 1);
  EXPECT_NE(a, b);
  dosClose(a);
  // The number that was closed is given out again, which keeps handles small. A handle kept after
  // dosClose may therefore mean another file.
  EXPECT_EQ(dosOpen("C:\\FIX\\DATA.DAT", DosMode::Read), a);
  dosCloseAll();
  // After dosCloseAll the old numbers are unknown and give 52, the code of a handle that was never
  // open.
  EXPECT_EQ(errorOf([&] { dosClose(a); }), 52);
  EXPECT_EQ(errorOf([&] { dosClose(b); }), 52);
}

TEST(HostLocale, CountryCodeFromTheFirstSetVariable) {
  // LC_ALL comes before LC_MESSAGES and that before LANG, and an empty value is passed over. "C"
  // counts as set, so it ends the search and gives 1 despite the German LANG behind it. The
  // language part decides, not the country: de_AT gives 49 as well.
  struct {
    const char *all, *messages, *lang;
    int code;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, 49},
      {"", "de_AT", "en_US", 49},
      {"C", nullptr, "de_DE", 1},
      {nullptr, nullptr, "de", 49},
      {nullptr, nullptr, nullptr, 1},
      {nullptr, nullptr, "en_GB.UTF-8", 1},
      {nullptr, "fr_FR", "de_DE", 1},
      {nullptr, "", "", 1},
  };
  for (auto &c : cases) {
    EnvVar a("LC_ALL", c.all), m("LC_MESSAGES", c.messages), l("LANG", c.lang);
    EXPECT_EQ(hostCountryCode(), c.code)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  EnvVar v("CORVANEL_SOME_VALUE", "v");
  EXPECT_EQ(hostEnv("CORVANEL_SOME_VALUE"), "v");
  EXPECT_EQ(hostEnv("CORVANEL_NOT_SET_AT_ALL"), "");
}

} // namespace

TEST_F(DosTree, FolderCommitsNeedAnExistingFolder) {
  EXPECT_EQ(errorOf([] { dosCommitFolder("C:\\"); }), 0);
  EXPECT_EQ(errorOf([] { dosCommitFolder("C:\\FIX\\MAIL\\"); }), 0);
  // A missing folder gives 53 here, while a file in the place of the folder gives 76.
  EXPECT_EQ(errorOf([] { dosCommitFolder("C:\\FIX\\MISSING\\"); }), 53);
  EXPECT_EQ(errorOf([] { dosCommitFolder("C:\\FIX\\NOTES.TXT"); }), 76);
}
