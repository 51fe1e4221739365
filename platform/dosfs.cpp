// DOS drives and files on the host: drive mapping, case-insensitive name
// resolution, file handles with text-line reading, directory searches.
#include "platform/dosfs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

#include "platform/dosname.h"
#include "platform/error.h"

namespace {

struct DosFile {
  int fd = -1;
  std::string buffer;   // bytes read ahead of the caller
  size_t pos = 0;       // next unread byte of buffer
  bool writing = false; // opened for writing: remembered when closed
};

// A host file as this run left it: its identity, modification time and size.
struct FileMark {
  dev_t dev;
  ino_t ino;
  timespec mtime;
  off_t size;
  bool matches(const struct stat &st) const {
    return dev == st.st_dev && ino == st.st_ino && mtime.tv_sec == st.st_mtim.tv_sec &&
           mtime.tv_nsec == st.st_mtim.tv_nsec && size == st.st_size;
  }
};

// A host directory's listing is kept while inotify reports no change in it
// but the creations made here, which are entered into it at once.
struct Listing {
  int watch = -1;
  bool valid = false;
  std::multiset<std::string> expected; // our own creations not yet reported
};

struct Listings {
  int fd = -2; // inotify; -2 not yet opened, -1 not to be had
  std::map<std::string, Listing> dirs;
  std::map<int, std::string> byWatch;
};

// The DOS view: current drive, current directory of every drive, open files
// (handle n is files[n - 1]).
struct DosState {
  char drive = 'C';
  std::array<std::vector<std::string>, 26> dirs;
  std::vector<DosFile> files;
  std::vector<FileMark> written;      // files this run wrote or was asked to remember
  std::array<std::string, 26> mapped; // host folders of the drives mapped for this run
  // Per host directory, files named on the command line that do not exist
  // yet: they have their DOS names (aliases too) before saving creates them.
  std::map<std::string, std::set<std::string>> newNames;
  // Per host directory, the DOS names last given out, so that an alias in use
  // stays with its file for the whole run.
  std::map<std::string, std::map<std::string, std::string>> given;
  Listings listings;
};
DosState dos;

// The fault planned by dosInjectFault and the count of file changes.
struct FaultPlan {
  long at = 0; // the change that fails; 0: none
  DosFault fault = DosFault::Kill;
  long changes = 0;
};
FaultPlan faultPlan;

// Remembers a file as it is now, in place of an older mark of the same file.
void rememberFile(const struct stat &st) {
  FileMark mark{st.st_dev, st.st_ino, st.st_mtim, st.st_size};
  auto same = std::find_if(dos.written.begin(), dos.written.end(), [&](const FileMark &m) {
    return m.dev == st.st_dev && m.ino == st.st_ino;
  });
  if (same == dos.written.end())
    dos.written.push_back(mark);
  else
    *same = mark;
}

void rememberOpenFile(const DosFile &f) {
  struct stat st;
  if (f.writing && fstat(f.fd, &st) == 0) rememberFile(st);
}

struct DosPath {
  char drive;
  std::vector<std::string> parts;
};

// How the last component of a name is looked up: it must exist, it may be new,
// or (for reading) a file missing from C:\ comes from the resource folder.
enum class Lookup { Existing, Create, Read };

struct HostName {
  std::string path;
  bool exists;
};

[[noreturn]] void raiseErrno() {
  raiseError(errorCodeFromErrno(errno));
}

// Counts one call that changes a file or directory. True when it is to fail
// with ENOSPC now; a planned kill does not return.
bool faultAtChange() {
  if (++faultPlan.changes != faultPlan.at) return false;
  if (faultPlan.fault == DosFault::Kill) kill(getpid(), SIGKILL);
  errno = ENOSPC;
  return true;
}

// A file-size limit (ulimit -f) makes a write fail with EFBIG, a full disk,
// instead of ending the program by SIGXFSZ without its clean-up.
void ignoreFileSizeSignal() {
  static bool ignored = false;
  if (!ignored) std::signal(SIGXFSZ, SIG_IGN);
  ignored = true;
}

bool isDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for a FIFO, a socket or a device node: opening one to read would wait
// for a writer or read without end, so it is no file to read.
bool isSpecialFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Creates the directory and those on its way that are missing (a failure
// shows when the directory is used).
void makeDirectories(const std::string &path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0777);
  mkdir(path.c_str(), 0777);
}

std::string joinDos(const std::vector<std::string> &parts) {
  if (parts.empty()) return "\\";
  std::string s;
  for (const std::string &p : parts) s += "\\" + p;
  return s;
}

// Drive and folded components of a name; throws 64 for a bad name.
DosPath parseName(const std::string &name) {
  if (name.empty()) raiseError(64);
  auto [drive, rest] = dosSplitDrive(name, dos.drive);
  return {drive, dosFoldPath(rest, dos.dirs[drive - 'A'])};
}

// Takes the changes inotify reports: a listing that changed otherwise than
// by a creation of ours (or in a hidden name, such as a save's temporary
// file) is no longer valid.
void takeListingChanges() {
  Listings &ls = dos.listings;
  if (ls.fd < 0) return;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = read(ls.fd, buf, sizeof buf)) > 0;) {
    for (char *p = buf; p < buf + n;) {
      auto *e = reinterpret_cast<inotify_event *>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_Q_OVERFLOW) {
        for (auto &[dir, l] : ls.dirs) l.valid = false;
        continue;
      }
      auto w = ls.byWatch.find(e->wd);
      if (w == ls.byWatch.end()) continue;
      Listing &l = ls.dirs[w->second];
      if (e->mask & IN_IGNORED) { // the directory went away
        l.watch = -1, l.valid = false;
        ls.byWatch.erase(w);
        continue;
      }
      std::string name = e->len ? e->name : "";
      if (!name.empty() && name[0] == '.') continue; // hidden names are not in the DOS view
      auto own = e->mask & (IN_CREATE | IN_MOVED_TO) ? l.expected.find(name) : l.expected.end();
      if (own != l.expected.end())
        l.expected.erase(own);
      else
        l.valid = false;
    }
  }
}

// A child process (a fork without exec, as the tests make) must leave the
// inotify queue to its parent, which shares it: it keeps listings of its own.
void forgetListingsInChild() {
  if (dos.listings.fd >= 0) close(dos.listings.fd);
  dos.listings = Listings();
}

// The kept listing of dir, watched from now on when it is not yet.
Listing &listingOf(const std::string &dir) {
  Listings &ls = dos.listings;
  if (ls.fd == -2) {
    ls.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    static bool registered = false;
    if (!registered) pthread_atfork(nullptr, nullptr, forgetListingsInChild);
    registered = true;
  }
  Listing &l = ls.dirs[dir];
  if (l.watch < 0 && ls.fd >= 0) {
    l.watch = inotify_add_watch(ls.fd, dir.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (l.watch >= 0) ls.byWatch[l.watch] = dir;
  }
  return l;
}

void forgetListing(const std::string &dir) {
  auto l = dos.listings.dirs.find(dir);
  if (l != dos.listings.dirs.end()) l->second.valid = false;
}

// Notes that inotify will report the entry at hostPath as made (or saved
// over): its report does not make the listing invalid. With `made`, an entry
// made under its DOS name is entered into the listing as a new listing would
// give it (one made under a longer host name makes the listing be read
// again). Its report may already wait: it is expected now.
void expectReport(const std::string &hostPath, bool made) {
  size_t cut = hostPath.rfind('/');
  std::string dir = hostPath.substr(0, cut), name = hostPath.substr(cut + 1);
  auto l = dos.listings.dirs.find(dir);
  if (l == dos.listings.dirs.end() || !l->second.valid) return;
  if (made && dosComponent(name) != name) { // a host name given out as an alias
    l->second.valid = false;
    return;
  }
  if (made) dos.given[dir].emplace(name, name);
  l->second.expected.insert(name);
}

void enterCreated(const std::string &hostPath) {
  expectReport(hostPath, true);
}

// DOS name -> host name for the entries of a host directory, aliases
// included (platform/dosname.h); kept while the directory does not change.
// Throws when the directory cannot be read.
std::map<std::string, std::string> &listHostDir(const std::string &dir) {
  takeListingChanges();
  Listing &listing = listingOf(dir); // watched before it is read: no change slips by
  if (listing.valid) return dos.given[dir];
  DIR *d = opendir(dir.c_str());
  if (!d) raiseErrno();
  std::vector<std::string> hostNames;
  while (dirent *e = readdir(d)) hostNames.push_back(e->d_name);
  closedir(d);
  auto fresh = dos.newNames.find(dir);
  if (fresh != dos.newNames.end())
    hostNames.insert(hostNames.end(), fresh->second.begin(), fresh->second.end());
  std::map<std::string, std::string> &given = dos.given[dir];
  given = dosDirectoryNames(std::move(hostNames), given);
  listing.valid = listing.watch >= 0;
  listing.expected.clear();
  return given;
}

// The host name in dir of the DOS name, or empty when there is none.
std::string findHost(const std::string &dir, const std::string &name) {
  struct stat st;
  if (stat((dir + "/" + name).c_str(), &st) == 0) return name;
  if (errno != ENOENT) raiseErrno();
  const auto &names = listHostDir(dir);
  auto it = names.find(name);
  return it == names.end() ? "" : it->second;
}

std::string driveDir(char drive) {
  std::string root = dosDriveRoot(drive);
  if (root.empty()) raiseError(71);
  if (isDirectory(root)) return root;
  if (dosDriveLetter(drive) == 'C') makeDirectories(root); // the home went away meanwhile
  if (!isDirectory(root)) raiseError(71);
  return root;
}

// The resource folder's file for a name read from C:\, or empty.
std::string underlayFile(const DosPath &p, Lookup how) {
  if (how != Lookup::Read || p.drive != 'C' || p.parts.size() != 1) return "";
  std::string res = hostResourceDir();
  std::string r = isDirectory(res) ? findHost(res, p.parts[0]) : "";
  return r.empty() ? "" : res + "/" + r;
}

// The host path of a DOS path. Throws 64 for a device name, 71 for a drive
// that is not ready, 76 for a missing directory on the way, 53 for a missing
// last component unless it is looked up for creation.
HostName resolve(const DosPath &p, Lookup how) {
  for (const std::string &part : p.parts)
    if (dosIsDeviceComponent(part)) raiseError(64);
  std::string root = dosDriveRoot(p.drive);
  if (root.empty() || !isDirectory(root)) {
    // A home that cannot be made still lets the message file be read.
    std::string r = underlayFile(p, how);
    if (!r.empty()) return {r, true};
  }
  std::string dir = driveDir(p.drive);
  for (size_t i = 0; i + 1 < p.parts.size(); i++) {
    std::string h = findHost(dir, p.parts[i]);
    if (h.empty() || !isDirectory(dir + "/" + h)) raiseError(76);
    dir += "/" + h;
  }
  if (p.parts.empty()) return {dir, true};
  const std::string &last = p.parts.back();
  std::string h = findHost(dir, last);
  if (!h.empty()) return {dir + "/" + h, true};
  std::string r = underlayFile(p, how);
  if (!r.empty()) return {r, true};
  if (how != Lookup::Create) raiseError(53);
  return {dir + "/" + last, false};
}

DosFile &fileOf(int handle) {
  if (handle < 1 || size_t(handle) > dos.files.size() || dos.files[handle - 1].fd < 0)
    raiseError(52);
  return dos.files[handle - 1];
}

// Makes sure unread bytes are buffered; false at the end of the file.
bool fill(DosFile &f) {
  if (f.pos < f.buffer.size()) return true;
  f.buffer.resize(4096);
  f.pos = 0;
  ssize_t n;
  while ((n = ::read(f.fd, f.buffer.data(), f.buffer.size())) < 0 && errno == EINTR) {
  }
  f.buffer.resize(n < 0 ? 0 : size_t(n));
  if (n < 0) raiseErrno();
  return n > 0;
}

// The place of the first CR or LF from `from` on (npos: none): the LF is
// looked for first, then a CR before it.
size_t lineEnd(const std::string &s, size_t from) {
  const char *start = s.data() + from, *end = s.data() + s.size();
  const char *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(end - start)));
  const char *upTo = lf ? lf : end;
  const char *cr = static_cast<const char *>(std::memchr(start, '\r', size_t(upTo - start)));
  const char *first = cr ? cr : lf;
  return first ? size_t(first - s.data()) : std::string::npos;
}

// Gives buffered but unread bytes back to the file before a write or seek.
void dropReadAhead(DosFile &f) {
  off_t unread = off_t(f.buffer.size() - f.pos);
  f.buffer.clear();
  f.pos = 0;
  if (unread > 0 && lseek(f.fd, -unread, SEEK_CUR) < 0) raiseErrno();
}

// DOS packed date and time of a host time stamp, local time, clamped to the
// years 1980 to 2107 that the packed form holds.
void packDosTime(time_t t, uint16_t &date, uint16_t &time) {
  struct tm lt;
  localtime_r(&t, &lt);
  int year = lt.tm_year + 1900;
  if (year < 1980) {
    date = 1 << 5 | 1; // 1-1-1980 0:00:00
    time = 0;
    return;
  }
  if (year > 2107) {
    date = 127 << 9 | 12 << 5 | 31; // 12-31-2107 23:59:58
    time = 23 << 11 | 59 << 5 | 29;
    return;
  }
  date = uint16_t((lt.tm_year - 80) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
  time = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
}

// Adds the entry `name` (host path `path`) to the results when it matches
// the mask form and the attributes (directories only with 10h).
void addMatch(std::vector<DosEntry> &found, const std::string &path, const std::string &name,
              const std::string &form, int attributes) {
  struct stat st;
  if (!dosMaskMatches(form, name) || stat(path.c_str(), &st) != 0) return;
  bool dir = S_ISDIR(st.st_mode);
  if (dir ? !(attributes & 0x10) : !S_ISREG(st.st_mode)) return;
  DosEntry e;
  e.attribute = dir ? 0x10 : 0;
  e.size = dir ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  packDosTime(st.st_mtime, e.date, e.time);
  e.name = name;
  found.push_back(e);
}

// The entries of a host directory by DOS name; in C:\ the regular files of
// the resource folder that the home lacks are added.
std::map<std::string, std::string> searchCandidates(const DosPath &dir, const std::string &host) {
  std::map<std::string, std::string> paths;
  for (auto &[name, h] : listHostDir(host)) paths[name] = host + "/" + h;
  if (dir.drive != 'C' || !dir.parts.empty()) return paths;
  std::string res = hostResourceDir();
  if (!isDirectory(res)) return paths;
  for (auto &[name, h] : listHostDir(res)) {
    struct stat st;
    std::string path = res + "/" + h;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths.emplace(name, path);
  }
  return paths;
}

void fillSearch(const std::string &pattern, int attributes, DosSearch &search) {
  size_t cut = pattern.find_last_of("\\/:");
  std::string dirText = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::string form = dosMaskForm(last);
  if (form.empty()) return;
  DosPath dir =
      dirText.empty() ? DosPath{dos.drive, dos.dirs[dos.drive - 'A']} : parseName(dirText);
  std::string host = resolve(dir, Lookup::Existing).path;
  if (!isDirectory(host)) return;
  // A plain DOS name is looked up, not searched for: the one entry it can
  // match, without going through the whole directory.
  if (dosComponent(last) == last && !dosIsDeviceComponent(last)) {
    std::string h = findHost(host, last);
    if (!h.empty()) {
      addMatch(search.found, host + "/" + h, last, form, attributes);
    } else if (dir.drive == 'C' && dir.parts.empty()) {
      std::string r = underlayFile(DosPath{'C', {last}}, Lookup::Read);
      struct stat st;
      if (!r.empty() && stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        addMatch(search.found, r, last, form, attributes);
    }
    return;
  }
  if (!dir.parts.empty()) {
    addMatch(search.found, host, ".", form, attributes);
    addMatch(search.found, host + "/..", "..", form, attributes);
  }
  for (auto &[name, path] : searchCandidates(dir, host))
    addMatch(search.found, path, name, form, attributes);
}

// The canonical form of a host directory, or empty when it is none.
std::string canonicalDir(const std::string &path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return "";
  return isDirectory(buffer) ? buffer : "";
}

// The DOS name of the entry `host` in the host directory `dir`, or empty.
std::string dosNameIn(const std::string &dir, const std::string &host) {
  for (auto &[name, h] : listHostDir(dir))
    if (h == host) return name;
  return "";
}

// "X:\DIR\SUB" of a canonical host directory through the drive whose folder
// holds it most closely, or empty when no drive reaches it with DOS names.
std::string dosNameOfHeldDir(const std::string &dir) {
  char best = 0;
  std::string bestRoot;
  for (char d = 'A'; d <= 'Z'; d++) {
    std::string drive = dosDriveRoot(d);
    std::string root = drive.empty() ? "" : canonicalDir(drive);
    bool holds = !root.empty() && dir.compare(0, root.size(), root) == 0 &&
                 (dir.size() == root.size() || root == "/" || dir[root.size()] == '/');
    if (holds && root.size() > bestRoot.size()) best = d, bestRoot = root;
  }
  if (!best) return "";
  std::string held = std::string(1, best) + ":", host = driveDir(best);
  std::string rest = dir.substr(bestRoot.size());
  for (size_t start = 0; start < rest.size();) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string name = dosNameIn(host, part);
    if (name.empty()) return ""; // a hidden directory on the way
    held += "\\" + name;
    host += "/" + part;
  }
  return held;
}

// Maps the next free drive letter from D: on to a host directory for this run.
std::string mapFreeDrive(const std::string &dir) {
  for (char d = 'D'; d <= 'Z'; d++) {
    if (!dosDriveRoot(d).empty()) continue;
    dos.mapped[size_t(d - 'A')] = dir;
    return std::string(1, d) + ":\\";
  }
  raiseError(71);
}

} // namespace

std::string dosNameOfHostFile(const std::string &hostPath, size_t maxLength) {
  size_t cut = hostPath.rfind('/');
  std::string dirText = cut == std::string::npos ? "." : hostPath.substr(0, cut + 1);
  std::string file = cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
  std::string dir = canonicalDir(dirText);
  if (dir.empty()) raiseError(76);
  if (file.empty() || file == "." || file == "..") raiseError(75);
  bool mask = file.find_first_of("*?") != std::string::npos;
  std::string path = (dir == "/" ? "" : dir) + "/" + file;
  struct stat st;
  bool exists = !mask && stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) raiseError(75);
  if (exists) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raiseErrno();
    ::close(fd);
  }
  if (mask && dosMaskForm(file).empty()) raiseError(64);
  // The whole name must fit the file-name fields that show it.
  std::string dosDir = dosNameOfHeldDir(dir);
  if (dosDir.empty() || dosDir.size() + 13 > maxLength) dosDir = mapFreeDrive(dir);
  if (dosDir.back() != '\\') dosDir += "\\";
  if (mask) return dosDir + file;
  std::string hostDir = resolve(parseName(dosDir), Lookup::Existing).path;
  if (!exists) dos.newNames[hostDir].insert(file), forgetListing(hostDir);
  std::string name = dosNameIn(hostDir, file);
  if (name.empty()) raiseError(64); // a dot-file
  return dosDir + name;
}

bool dosDriveMappedForRun(char drive) {
  drive = dosDriveLetter(drive);
  return drive && !dos.mapped[size_t(drive - 'A')].empty() &&
         dosDriveRoot(drive) == dos.mapped[size_t(drive - 'A')];
}

std::string dosProgramPath() {
  return "C:\\CORVANEL.EXE";
}

std::string dosDriveRoot(char drive) {
  drive = dosDriveLetter(drive);
  if (!drive) return "";
  if (drive != 'C') {
    std::string root = hostEnv(std::string("CORVANEL_DRIVE_") + drive);
    if (root.empty() && drive == 'D') root = hostHomeDir();
    return root.empty() ? dos.mapped[size_t(drive - 'A')] : root;
  }
  std::string home = hostEnv("CORVANEL_HOME");
  if (home.empty()) {
    std::string data = hostEnv("XDG_DATA_HOME");
    if (!data.starts_with('/')) data = hostHomeDir() + "/.local/share"; // relative: no setting
    home = data + "/corvanel";
  }
  static std::string made; // made once: every file access asks for the home
  if (home != made) makeDirectories(home), made = home;
  return home;
}

bool dosDriveWritable(char drive) {
  std::string root = dosDriveRoot(drive);
  return !root.empty() && isDirectory(root) && access(root.c_str(), W_OK | X_OK) == 0;
}

std::string dosFullName(const std::string &name) {
  DosPath p = parseName(name);
  return std::string(1, p.drive) + ":" + joinDos(p.parts);
}

std::string dosHostPath(const std::string &name, bool forCreate) {
  return resolve(parseName(name), forCreate ? Lookup::Create : Lookup::Existing).path;
}

std::string dosHostPathAsNamed(const std::string &name) {
  DosPath p = parseName(name);
  for (const std::string &part : p.parts)
    if (dosIsDeviceComponent(part)) raiseError(64);
  std::string path = driveDir(p.drive);
  bool existing = true; // below a missing component nothing exists
  for (const std::string &part : p.parts) {
    std::string h = existing && isDirectory(path) ? findHost(path, part) : "";
    existing = !h.empty();
    path += "/" + (existing ? h : part);
  }
  return path;
}

bool dosIsDeviceName(const std::string &name) {
  std::string n = name;
  if (n.size() > 2 && n.back() == ':') n.pop_back(); // "LPT1:"
  size_t cut = n.find_last_of("\\/:");
  return dosIsDeviceComponent(cut == std::string::npos ? n : n.substr(cut + 1));
}

bool dosNameUsable(const std::string &component) {
  return !dosComponent(component).empty() && !dosIsDeviceComponent(component);
}

bool dosPathUsable(const std::string &name) {
  try {
    DosPath p = parseName(name);
    return !p.parts.empty() &&
           std::none_of(p.parts.begin(), p.parts.end(),
                        [](const std::string &part) { return dosIsDeviceComponent(part); });
  } catch (const ProgramError &) {
    return false;
  }
}

int dosOpen(const std::string &name, DosMode mode) {
  int flags = O_CLOEXEC;
  Lookup how = Lookup::Create;
  switch (mode) {
  case DosMode::Read: flags |= O_RDONLY, how = Lookup::Read; break;
  case DosMode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  case DosMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  case DosMode::ReadWrite: flags |= O_RDWR, how = Lookup::Existing; break;
  case DosMode::Update: flags |= O_RDWR | O_CREAT; break;
  }
  HostName h = resolve(parseName(name), how);
  if (mode == DosMode::Read && h.exists && isSpecialFile(h.path)) raiseError(75);
  ignoreFileSizeSignal();
  bool changes = (flags & O_CREAT) && (mode != DosMode::Update || !h.exists);
  if (changes && faultAtChange()) raiseErrno();
  int fd = ::open(h.path.c_str(), flags, 0666);
  if (fd < 0) raiseErrno();
  if (!h.exists) enterCreated(h.path);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    raiseError(75);
  }
  auto slot = std::find_if(dos.files.begin(), dos.files.end(), [](auto &f) { return f.fd < 0; });
  if (slot == dos.files.end()) slot = dos.files.insert(slot, DosFile());
  slot->fd = fd;
  slot->writing = mode != DosMode::Read;
  return int(slot - dos.files.begin()) + 1;
}

namespace {

// A file system that keeps no locks (some shared folders of virtual machines,
// NFS without its lock service) answers a lock with one of these. Files there
// are changed as they were before runs shared a home: unlocked.
bool noLocksHere(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

constexpr int lockNoticeSeconds = 1;

extern "C" void onLockTimer(int) {}

// A wait of lockNoticeSeconds for the exclusive lock on fd, cut short by a
// timer's signal (which comes again each second, in case one came before
// the wait began): 0 when the lock is had, else -1 with errno (EINTR: not yet).
int lockWithin(int fd) {
  struct sigaction quiet {};
  struct sigaction old {};
  quiet.sa_handler = onLockTimer; // no SA_RESTART: the signal ends the wait
  sigemptyset(&quiet.sa_mask);
  sigaction(SIGALRM, &quiet, &old);
  itimerval timer{{lockNoticeSeconds, 0}, {lockNoticeSeconds, 0}}, off{};
  setitimer(ITIMER_REAL, &timer, nullptr);
  int locked = flock(fd, LOCK_EX);
  int err = errno;
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  errno = err;
  return locked;
}

// Takes the exclusive lock on fd, waiting as long as it takes; a wait
// longer than lockNoticeSeconds is told through dosLockWaitHook.
int lockExclusive(int fd, const std::string &name) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return -1;
  if (lockWithin(fd) == 0) return 0;
  if (errno != EINTR) return -1;
  if (dosLockWaitHook) dosLockWaitHook(name, true);
  int locked;
  while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  int err = errno;
  if (dosLockWaitHook) dosLockWaitHook(name, false);
  errno = err;
  return locked;
}

} // namespace

int dosOpenLocked(const std::string &name, DosMode mode) {
  for (;;) {
    int handle = dosOpen(name, mode);
    int fd = fileOf(handle).fd;
    int locked = lockExclusive(fd, name);
    if (locked != 0 && noLocksHere(errno)) return handle;
    if (locked != 0) {
      int err = errno;
      dosCloseQuietly(handle);
      raiseError(errorCodeFromErrno(err));
    }
    // Whoever held the lock may have deleted the file or put another in its
    // place; the name is what the other runs open.
    struct stat held, named;
    std::string path;
    dosClosingOnError(handle, [&] { path = resolve(parseName(name), Lookup::Create).path; });
    if (fstat(fd, &held) == 0 && held.st_nlink > 0 && stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return handle;
    dosClose(handle);
  }
}

bool dosChangeLocked(const std::string &name, const std::function<void(int handle)> &change) {
  int handle = 0;
  try {
    handle = dosOpenLocked(name, DosMode::ReadWrite);
  } catch (const ProgramError &e) {
    if (e.code == 53) return false;
    throw;
  }
  dosClosingOnError(handle, [&] { change(handle); });
  dosClose(handle);
  return true;
}

bool dosClaimByte(int handle, long offset) {
  struct flock claim {};
  claim.l_type = F_WRLCK;
  claim.l_whence = SEEK_SET;
  claim.l_start = offset;
  claim.l_len = 1;
  if (fcntl(fileOf(handle).fd, F_OFD_SETLK, &claim) == 0 || noLocksHere(errno)) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  raiseErrno();
}

void dosClose(int handle) {
  DosFile &f = fileOf(handle);
  rememberOpenFile(f);
  int fd = f.fd;
  f = DosFile();
  if (::close(fd) != 0 && errno != EINTR) raiseErrno();
}

void dosCloseQuietly(int handle) {
  if (handle < 1 || size_t(handle) > dos.files.size() || dos.files[handle - 1].fd < 0) return;
  DosFile &f = dos.files[handle - 1];
  rememberOpenFile(f);
  ::close(f.fd);
  f = DosFile();
}

void dosClosingOnError(const int &handle, const std::function<void()> &change) {
  try {
    change();
  } catch (const ProgramError &) {
    dosCloseQuietly(handle);
    throw;
  }
}

void dosCloseAll() {
  for (DosFile &f : dos.files)
    if (f.fd >= 0) rememberOpenFile(f), ::close(f.fd);
  dos.files.clear();
}

bool dosReadLine(int handle, std::string &line) {
  DosFile &f = fileOf(handle);
  line.clear();
  bool any = false;
  while (fill(f)) {
    any = true;
    size_t end = lineEnd(f.buffer, f.pos);
    if (end == std::string::npos) {
      line.append(f.buffer, f.pos);
      f.pos = f.buffer.size();
      continue;
    }
    line.append(f.buffer, f.pos, end - f.pos);
    f.pos = end + 1;
    if (f.buffer[end] == '\r' && fill(f) && f.buffer[f.pos] == '\n') f.pos++;
    return true;
  }
  return any;
}

bool dosAtEnd(int handle) {
  return !fill(fileOf(handle));
}

size_t dosRead(int handle, void *buffer, size_t count) {
  DosFile &f = fileOf(handle);
  char *out = static_cast<char *>(buffer);
  size_t done = std::min(count, f.buffer.size() - f.pos);
  std::memcpy(out, f.buffer.data() + f.pos, done);
  f.pos += done;
  while (done < count) {
    ssize_t n = ::read(f.fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseErrno();
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

void dosWrite(int handle, const void *data, size_t count) {
  DosFile &f = fileOf(handle);
  dropReadAhead(f);
  bool fails = faultAtChange();
  if (count == 0) {
    off_t at = lseek(f.fd, 0, SEEK_CUR);
    if (fails || at < 0 || ftruncate(f.fd, at) != 0) raiseErrno();
    return;
  }
  const char *in = static_cast<const char *>(data);
  int err = hostWriteAll(f.fd, in, fails ? count / 2 : count);
  if (!err && fails) err = ENOSPC;
  if (err) raiseError(errorCodeFromErrno(err));
}

void dosWrite(int handle, const std::string &bytes) {
  dosWrite(handle, bytes.data(), bytes.size());
}

void dosSeek(int handle, long offset) {
  DosFile &f = fileOf(handle);
  f.buffer.clear();
  f.pos = 0;
  if (lseek(f.fd, offset, SEEK_SET) < 0) raiseErrno();
}

std::string dosFileStamp(int handle) {
  struct stat st;
  if (fstat(fileOf(handle).fd, &st) != 0) raiseErrno();
  long long v[] = {(long long)st.st_dev,          (long long)st.st_ino,
                   (long long)st.st_size,         (long long)st.st_mtim.tv_sec,
                   (long long)st.st_mtim.tv_nsec, (long long)st.st_ctim.tv_sec,
                   (long long)st.st_ctim.tv_nsec};
  return std::string(reinterpret_cast<const char *>(v), sizeof v);
}

long dosFileSize(int handle) {
  struct stat st;
  if (fstat(fileOf(handle).fd, &st) != 0) raiseErrno();
  return long(st.st_size);
}

void dosAppend(int handle, const std::string &bytes) {
  DosFile &f = fileOf(handle);
  dropReadAhead(f);
  off_t end = lseek(f.fd, 0, SEEK_END);
  if (end < 0) raiseErrno();
  try {
    dosWrite(handle, bytes);
  } catch (const ProgramError &) {
    // Cutting back needs no space; should it fail too, the first error counts.
    [[maybe_unused]] int cut = ftruncate(f.fd, end);
    throw;
  }
}

void dosCommit(int handle) {
  if (fdatasync(fileOf(handle).fd) != 0 && errno != EINVAL) raiseErrno();
}

void dosCommitFolder(const std::string &name) {
  HostName h = resolve(parseName(name), Lookup::Existing);
  int fd = open(h.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseErrno();
  int err = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  close(fd);
  if (err) raiseError(errorCodeFromErrno(err));
}

void dosInjectFault(long n, DosFault fault) {
  faultPlan = FaultPlan{n, fault, 0};
}

long dosChangeCount() {
  return faultPlan.changes;
}

void dosDelete(const std::string &name) {
  HostName h = resolve(parseName(name), Lookup::Existing);
  if (faultAtChange() || unlink(h.path.c_str()) != 0) raiseErrno();
}

void dosRename(const std::string &from, const std::string &to) {
  DosPath pf = parseName(from), pt = parseName(to);
  HostName hf = resolve(pf, Lookup::Existing);
  if (pf.drive != pt.drive) raiseError(74);
  HostName ht = resolve(pt, Lookup::Create);
  // DOS never renames over another file; the host would, losing it.
  if (ht.exists && ht.path != hf.path) raiseError(58);
  if (faultAtChange() || rename(hf.path.c_str(), ht.path.c_str()) != 0) raiseErrno();
}

void dosMakeDir(const std::string &name) {
  HostName h = resolve(parseName(name), Lookup::Create);
  if (h.exists) raiseError(75);
  if (faultAtChange() || mkdir(h.path.c_str(), 0777) != 0) raiseErrno();
  enterCreated(h.path);
}

namespace {

// The temporary file of a save: the folder's, named by the saving process.
const std::string savePrefix = ".corvanel-save-";

// Folders whose dead saves this run has removed.
std::set<std::string> foldersSwept;

// Removes the temporary files that saves left behind in a folder when a
// kill or a power cut stopped them: those of processes that are gone. A save
// still running in another process keeps its file. Once per folder and run:
// listing the folder at every save would slow saving down the more files the
// folder holds.
void removeDeadSaves(const std::string &folder) {
  if (!foldersSwept.insert(folder).second) return;
  DIR *d = opendir(folder.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (!name.starts_with(savePrefix)) continue;
    char *end = nullptr;
    long pid = std::strtol(name.c_str() + savePrefix.size(), &end, 10);
    if (pid <= 0 || *end != '-' || pid == getpid()) continue;
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) unlink((folder + name).c_str());
  }
  closedir(d);
}

// The save of dosSaveFile and dosSaveCopy: `write` puts the first `count`
// bytes of the new content into the temporary file; 0, or an errno.
void saveWith(const std::string &name, size_t count,
              const std::function<int(int fd, size_t count)> &write) {
  HostName h = resolve(parseName(name), Lookup::Create);
  std::string target = h.path;
  struct stat old;
  bool exists = lstat(h.path.c_str(), &old) == 0; // a name given out for a new file is none yet
  if (exists) {
    // Through links to the real file: a dangling link has no target (53).
    char *real = realpath(h.path.c_str(), nullptr);
    if (!real) raiseErrno();
    target = real;
    free(real);
    if (stat(target.c_str(), &old) != 0) raiseErrno();
    // A directory, a FIFO or a device node (a link to /dev/null) is no file
    // to replace.
    if (!S_ISREG(old.st_mode)) raiseError(75);
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) raiseErrno(); // write-protected
  }
  std::string folder = target.substr(0, target.rfind('/') + 1);
  removeDeadSaves(folder);
  std::string temp = folder + savePrefix + std::to_string(getpid()) + "-XXXXXX";
  ignoreFileSizeSignal();
  if (faultAtChange()) raiseErrno();
  int fd = mkstemp(temp.data());
  if (fd < 0) raiseErrno();
  mode_t mask = umask(0);
  umask(mask);
  int err = 0;
  if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
    (void)!fchown(fd, old.st_uid, old.st_gid); // only where the process may
  if (fchmod(fd, exists ? old.st_mode & 07777 : 0666 & ~mask) != 0) err = errno;
  bool full = !err && faultAtChange(); // a disk that fills up takes half
  if (!err) err = write(fd, full ? count / 2 : count);
  if (full && !err) err = ENOSPC;
  if (!err && fsync(fd) != 0) err = errno;
  struct stat written;
  if (!err && fstat(fd, &written) == 0) rememberFile(written); // the rename keeps it as it is
  if (close(fd) != 0 && !err) err = errno;
  if (!err && faultAtChange()) err = errno;
  if (!err && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    unlink(temp.c_str());
    raiseError(errorCodeFromErrno(err));
  }
  expectReport(target, !exists);
}

} // namespace

void dosSaveFile(const std::string &name, const std::string &bytes) {
  saveWith(name, bytes.size(),
           [&](int fd, size_t count) { return hostWriteAll(fd, bytes.data(), count); });
}

void dosSaveCopy(const std::string &name, int handle, long offset, size_t count) {
  int from = fileOf(handle).fd;
  saveWith(name, count, [&](int fd, size_t left) {
    static char buffer[1 << 16]; // a message of any size in little memory
    for (off_t at = offset; left > 0;) {
      ssize_t n = pread(from, buffer, std::min(left, sizeof buffer), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break; // the file ends early: what it has
      if (int err = hostWriteAll(fd, buffer, size_t(n))) return err;
      at += n;
      left -= size_t(n);
    }
    return 0;
  });
}

void dosRememberFile(const std::string &name) {
  struct stat st;
  try {
    if (stat(resolve(parseName(name), Lookup::Existing).path.c_str(), &st) == 0) rememberFile(st);
  } catch (const ProgramError &) {
  }
}

bool dosFileUnchanged(const std::string &name) {
  struct stat st;
  try {
    if (stat(resolve(parseName(name), Lookup::Existing).path.c_str(), &st) != 0) return false;
  } catch (const ProgramError &) {
    return false;
  }
  return std::any_of(dos.written.begin(), dos.written.end(),
                     [&](const FileMark &m) { return m.matches(st); });
}

bool dosFindFirst(const std::string &pattern, int attributes, DosSearch &search, DosEntry &entry) {
  search = DosSearch();
  try {
    fillSearch(pattern, attributes, search);
  } catch (const ProgramError &) {
    search = DosSearch();
  }
  return dosFindNext(search, entry);
}

bool dosFolderDenied(const std::string &name) {
  try {
    std::string path = resolve(parseName(name), Lookup::Existing).path;
    return isDirectory(path) && faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) != 0;
  } catch (const ProgramError &) {
    return false;
  }
}

bool dosFindNext(DosSearch &search, DosEntry &entry) {
  if (search.next >= search.found.size()) return false;
  entry = search.found[search.next++];
  return true;
}

char dosCurrentDrive() {
  return dos.drive;
}

std::string dosCurrentDir(char drive) {
  drive = dosDriveLetter(drive);
  return drive ? joinDos(dos.dirs[drive - 'A']) : "\\";
}

bool dosSetDrive(char drive) {
  drive = dosDriveLetter(drive);
  if (!drive || dosDriveRoot(drive).empty()) return false;
  dos.drive = drive;
  return true;
}

bool dosChangeDir(const std::string &path) {
  try {
    DosPath p = parseName(path);
    if (!isDirectory(resolve(p, Lookup::Existing).path)) return false;
    dos.dirs[p.drive - 'A'] = p.parts;
    return true;
  } catch (const ProgramError &) {
    return false;
  }
}

int hostWriteAll(int fd, const char *data, size_t count) {
  for (size_t done = 0; done < count;) {
    ssize_t n = ::write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

std::string hostEnv(const std::string &name) {
  const char *v = std::getenv(name.c_str());
  return v ? v : "";
}

std::string hostHomeDir() {
  std::string home = hostEnv("HOME");
  if (home.starts_with('/')) return home;
  const struct passwd *pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

int hostCountryCode() {
  for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = hostEnv(var);
    if (!v.empty()) return v.rfind("de", 0) == 0 ? 49 : 1;
  }
  return 1;
}

std::string hostResourceDir() {
  std::string dir = hostEnv("CORVANEL_RESOURCES");
  if (!dir.empty()) return dir;
  // Installed, the files lie beside the program (bin/../share/corvanel); run
  // from its build folder, the program takes the source tree's.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string programDir(self, size_t(std::max<ssize_t>(n, 0)));
  programDir.erase(std::min(programDir.size(), programDir.rfind('/')));
  struct stat a, b;
  if (n <= 0 || (stat(programDir.c_str(), &a) == 0 && stat(CORVANEL_BUILD_DIR, &b) == 0 &&
                 a.st_dev == b.st_dev && a.st_ino == b.st_ino))
    return CORVANEL_RESOURCE_DIR;
  // bin/../share/corvanel as /share/corvanel beside bin.
  std::string relative = CORVANEL_INSTALLED_RESOURCES;
  for (; relative.compare(0, 3, "../") == 0 && !programDir.empty(); relative.erase(0, 3))
    programDir.erase(programDir.rfind('/'));
  return programDir + "/" + relative;
}
