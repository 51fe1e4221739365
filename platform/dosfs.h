#pragma once
// DOS drives and files on the host. Drive C: is the Corvanel home
// ($CORVANEL_HOME, default ${XDG_DATA_HOME:-~/.local/share}/corvanel, created on
// first use); D: is $HOME unless CORVANEL_DRIVE_D says otherwise;
// CORVANEL_DRIVE_<letter> maps any other letter. An unmapped drive is not
// ready (71).
// Each path component is matched case-insensitively; new files and
// directories get their upper-case DOS names; ".." never climbs above a drive's
// root; DOS device names are never host files (64). Failures throw ProgramError
// with the codes of platform/error.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program file in the DOS view: "C:\CORVANEL.EXE".
std::string dosProgramPath();
// Host directory of a drive letter, or empty when the drive is not mapped.
std::string dosDriveRoot(char drive);
// True when the drive's directory exists and files can be made in it.
bool dosDriveWritable(char drive);
// Absolute DOS form of a name ("X:\DIR\NAME"), resolved against the current
// drive and directory; "." and ".." folded; upper case. Throws 64 for a name the
// DOS view cannot hold.
std::string dosFullName(const std::string &name);
// Host path of an existing file or directory (53 when missing), or for a new
// one (its last component upper-cased, the directories on the way must exist:
// 76 otherwise). Throws 71 for an unmapped drive, 64 for a device name or a
// bad name.
std::string dosHostPath(const std::string &name, bool forCreate = false);
// Host path of a name whether it exists or not: the components that exist are
// matched as usual, the others keep their upper-case DOS names. Throws 71 for
// an unmapped drive, 64 for a device name or a bad name.
std::string dosHostPathAsNamed(const std::string &name);
// The DOS name of a host file given by a host path (absolute, or relative to
// the host's current directory): through the drive whose folder holds its
// directory, or through the next free letter from D: on, mapped to that
// directory for this run, when no drive reaches it or the name would be
// longer than maxLength. A file that does not exist yet keeps its host name
// for this run, so that writing creates it under that name (its DOS name an
// alias when the 8.3 view cannot hold it). A last part holding "*" or "?" is
// returned as a mask. Throws 76 for a missing directory, 75 for a directory
// or a device, 70 for a file that cannot be read, 64 for a dot-file or a bad
// mask.
std::string dosNameOfHostFile(const std::string &hostPath, size_t maxLength);
// True when the drive letter was mapped by dosNameOfHostFile for this run only.
bool dosDriveMappedForRun(char drive);
// True when the name is a DOS device (CON, PRN, AUX, NUL, COM1-4, LPT1-3, any
// extension, any directory, a colon after it allowed).
bool dosIsDeviceName(const std::string &name);
// True when the file layer can hold the text as one component of a path: a
// valid 8.3 name (allowed characters, one dot at most) that names no device.
// This is the rule every open and search applies to each component.
bool dosNameUsable(const std::string &component);
// True when the layer can open the text as a file name: a drive that is a
// letter and components that are usable names (no wildcard, no device).
bool dosPathUsable(const std::string &name);

// Files. Handles are small positive numbers.
enum class DosMode { Read, Write, Append, ReadWrite, Update };
// Write truncates or creates, Append creates and positions at the end,
// ReadWrite opens an existing file without truncating, Update opens one for
// reading and writing, creating it when it is missing, never truncating.
// Throws on failure (53 missing, 75 a directory, 70 denied, ...). An unknown
// handle throws 52.
int dosOpen(const std::string &name, DosMode mode);
// Opens the file as dosOpen does and holds an exclusive advisory lock on it
// until the handle is closed: another run (or handle) that opens it locked
// waits, blocking, until then. A file deleted or replaced while this one
// waited is opened anew by its name, so the lock is always on the file the
// name leads to. Every read-modify-write of a file that two runs on one home
// share (the job file, the log, a mailbox), and every deletion of one, is done
// under this lock, held only for that step.
int dosOpenLocked(const std::string &name, DosMode mode);
// Told when a locked open has waited a second for the lock (another run holds
// it: one stopped in the middle of a change holds it until it goes on or
// ends), with the file's name and true before the wait goes on, and with
// false once the lock is had.
inline std::function<void(const std::string &name, bool waiting)> dosLockWaitHook;
// Runs `change` on a file that may be gone, open for reading and writing
// under its lock, and closes it, also when `change` raises an error. False,
// with nothing run, when there is no such file (also when it was deleted
// while this run waited for the lock).
bool dosChangeLocked(const std::string &name, const std::function<void(int handle)> &change);
// Claims the byte at `offset` of a file open for writing, for this handle:
// an advisory record lock that other handles and runs see, which leaves the
// file free to be read, written and locked whole. False when another handle
// holds the claim. The claim ends when the handle is closed.
bool dosClaimByte(int handle, long offset);
void dosClose(int handle);
// Closes the handle when it is open, raising nothing: the clean-up of a
// change under a lock that an error cuts short, which must not keep the lock.
void dosCloseQuietly(int handle);
// Runs `change`; when it raises an error, closes the handle (as it is then:
// the change may have opened another in its place) quietly before the error
// goes on.
void dosClosingOnError(const int &handle, const std::function<void()> &change);
// Closes every open handle (the error handler's clean-up).
void dosCloseAll();
// Reads one text line without its end (CR LF, LF or CR). False at the end of
// the file when nothing was read.
bool dosReadLine(int handle, std::string &line);
// True when no byte is left to read.
bool dosAtEnd(int handle);
// Raw reads and writes. dosRead returns the number of bytes read (0 at end).
// Writing 0 bytes truncates the file at the current position, as in DOS.
size_t dosRead(int handle, void *buffer, size_t count);
void dosWrite(int handle, const void *data, size_t count);
void dosWrite(int handle, const std::string &bytes);
void dosSeek(int handle, long offset);
long dosFileSize(int handle);
// What identifies the open file as it is now: its host identity, size and
// times of change. Two stamps are equal when nothing changed it in between.
std::string dosFileStamp(int handle);
// Writes the bytes at the end of the file. When the write fails (a full disk),
// the file is cut back to its old end before the error goes on, so that it
// never ends in a part of them.
void dosAppend(int handle, const std::string &bytes);
// Commits the file's data to the disk (DOS function 68h): what was written
// before survives a power loss; an order of writes can rely on it.
void dosCommit(int handle);
// Commits the entries of a directory (files made, renamed or deleted in it)
// to the disk, where the file system can.
void dosCommitFolder(const std::string &name);

void dosDelete(const std::string &name);
void dosRename(const std::string &from, const std::string &to);
void dosMakeDir(const std::string &name);
// Writes `bytes` as the whole new content of the file `name`, safe against a
// crash: they go to a hidden temporary file beside the file's final target
// (symbolic links are followed), which then replaces the target. The target
// keeps its mode and, where the process may, its owner; a new file gets the
// mode the umask leaves. A link that points nowhere throws 53, a directory
// 75, a write-protected file or a target directory that cannot be written 70;
// the old file is then untouched and no temporary file is left.
void dosSaveFile(const std::string &name, const std::string &bytes);
// The same with `count` bytes of the open file `handle` from `offset` as the
// new content (what there is, when the file ends before), read piece by piece.
void dosSaveCopy(const std::string &name, int handle, long offset, size_t count);

// What this run wrote: every file written through the DOS view (closed after
// being opened for writing, or saved with dosSaveFile) is remembered as it was
// left, by its host identity, modification time and size; dosRememberFile
// remembers any other file as it is now. dosFileUnchanged is true while a name
// still leads to such a file that nobody has changed since.
void dosRememberFile(const std::string &name);
bool dosFileUnchanged(const std::string &name);

// Fault injection for crash tests. After dosInjectFault(n, fault) the n-th
// call that changes a file or a directory (an open that creates or truncates,
// a write or truncation, delete, rename, make-directory; a save counts its
// temporary file, its write and its rename) first kills
// the process with SIGKILL (Kill), or fails with ENOSPC, error 61 (NoSpace; a
// write then writes half of its bytes first, as a disk that fills up does).
// n = 0 injects nothing. dosChangeCount() counts those calls since the last
// dosInjectFault.
enum class DosFault { Kill, NoSpace };
void dosInjectFault(long n, DosFault fault);
long dosChangeCount();

// Directory search. Attributes 0: normal files; 10h: directories as well.
// Masks use "*" and "?" in the 8.3 sense ("*.*" matches every name, "*" too).
// Host names that are no valid 8.3 names are listed, opened and written under
// their aliases (dosDirectoryNames); dot-files are not listed. Never throws: a
// bad drive or directory simply finds nothing.
struct DosEntry {
  uint8_t attribute = 0; // 10h directory
  uint16_t time = 0;     // DOS packed local time
  uint16_t date = 0;     // DOS packed local date
  uint32_t size = 0;
  std::string name; // upper-case 8.3 name
};
struct DosSearch {
  std::vector<DosEntry> found;
  size_t next = 0;
};
// In C:\ the resource folder's files that the home lacks are listed too.
// Both return true with the next entry found, false when there is none.
bool dosFindFirst(const std::string &pattern, int attributes, DosSearch &search, DosEntry &entry);
bool dosFindNext(DosSearch &search, DosEntry &entry);
// True when the name leads to a directory that this run may not list, where
// a search finds nothing although there may be files.
bool dosFolderDenied(const std::string &name);

// Current drive (letter) and current directory per drive ("\" or "\SUB\DIR").
char dosCurrentDrive();
std::string dosCurrentDir(char drive);
// False when the drive is not mapped.
bool dosSetDrive(char drive);
// False when the directory does not exist.
bool dosChangeDir(const std::string &path);

// Writes all `count` bytes to the host file or terminal `fd`, again after a
// signal; 0, or the errno that stopped it. Safe in a signal handler.
int hostWriteAll(int fd, const char *data, size_t count);

// Environment and locale.
std::string hostEnv(const std::string &name);
// The user's home: $HOME when it is an absolute path, else the one the
// password database names (a cron job or `env -i` may lack HOME).
std::string hostHomeDir();
// 49 when LC_ALL, LC_MESSAGES or LANG (the first set) starts with "de", else 1.
int hostCountryCode();
// The resource folder: $CORVANEL_RESOURCES; else, for an installed program,
// share/corvanel beside its bin folder; else, for a program run from its
// build folder, the source tree's resources/. A file opened for reading or
// searched for in C:\ that the home lacks is taken from there (a copy in the
// home wins), so the message and help files need no copying into a home.
std::string hostResourceDir();
