// The DOS name layer on names from anywhere (typed, received, in files, in
// host directories): up to three texts split at NUL bytes serve as a name, a
// mask and host file names ("/" between them), which are made in C:\SUB.
// Names in the 8.3 view are stable when taken again, full names fold to
// themselves, a host path never leaves its drive's folder, every host file
// gets one DOS name (its own or an alias) under which it is listed and
// opened, and the DOS name of a host path leads back to that file.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "platform/dosname.h"
#include "tests/fuzz/fuzzfix.h"

namespace {

// The three texts, cut at the first NULs.
std::vector<std::string> texts(const std::string &bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 2) {
    size_t nul = bytes.find('\0', start);
    if (nul == std::string::npos) break;
    parts.push_back(bytes.substr(start, nul - start));
    start = nul + 1;
  }
  parts.push_back(bytes.substr(std::min(start, bytes.size())));
  parts.resize(3);
  return parts;
}

// Runs f; false when it raised an error code.
template <typename F> bool raisesNothing(F f) {
  try {
    f();
    return true;
  } catch (const ProgramError &) {
    return false;
  }
}

void checkHostPath(const std::string &name, bool forCreate) {
  std::string host;
  if (!raisesNothing([&] { host = dosHostPath(name, forCreate); })) return;
  FUZZ_CHECK(host.compare(0, fuzzHome.size(), fuzzHome) == 0);
  FUZZ_CHECK(host.size() == fuzzHome.size() || host[fuzzHome.size()] == '/');
  FUZZ_CHECK(host.find("/../") == std::string::npos && !host.ends_with("/.."));
}

// The host file names of the third text: "/" between them, no empty ones,
// none with a NUL, no "." or "..", each once, at most eight.
std::vector<std::string> hostFiles(const std::string &text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size() && names.size() < 8) {
    size_t slash = std::min(text.find('/', start), text.size());
    std::string name = text.substr(start, slash - start);
    start = slash + 1;
    if (!name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  return names;
}

void checkHostFiles(const std::vector<std::string> &names) {
  const std::string dir = fuzzHome + "/SUB/";
  for (const std::string &name : names) std::ofstream(dir + name).put('x');
  std::vector<std::string> all = names;
  all.push_back("A.TXT");
  std::map<std::string, std::string> view = dosDirectoryNames(all);
  std::set<std::string> hosts;
  for (const auto &[dosName, host] : view) {
    FUZZ_CHECK(dosComponent(dosName) == dosName);
    FUZZ_CHECK(std::find(all.begin(), all.end(), host) != all.end());
    FUZZ_CHECK(hosts.insert(host).second);
  }
  for (const std::string &host : all) FUZZ_CHECK(host[0] == '.' || hosts.count(host));
  DosSearch search;
  DosEntry entry;
  for (bool more = dosFindFirst("C:\\SUB\\*.*", 0, search, entry); more;
       more = dosFindNext(search, entry)) {
    FUZZ_CHECK(raisesNothing([&] { dosClose(dosOpen("C:\\SUB\\" + entry.name, DosMode::Read)); }));
    std::string host;
    FUZZ_CHECK(raisesNothing([&] { host = dosHostPath("C:\\SUB\\" + entry.name); }));
    FUZZ_CHECK(host.compare(0, dir.size(), dir) == 0 && hosts.count(host.substr(dir.size())));
  }
  for (const std::string &host : all) {
    std::string name;
    // A dot-file has no DOS name; a name with "*" or "?" is taken as a mask.
    bool plain = host[0] != '.' && host.find_first_of("*?") == std::string::npos;
    if (!plain || !raisesNothing([&] { name = dosNameOfHostFile(dir + host, 30); })) continue;
    std::string back;
    FUZZ_CHECK(raisesNothing([&] { back = dosHostPath(name); }) && back == dir + host);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  dosMakeDir("C:\\SUB");
  writeDosFile("C:\\SUB\\A.TXT", "");
  std::vector<std::string> t = texts(std::string(reinterpret_cast<const char *>(data), size));
  const std::string &name = t[0], &mask = t[1];
  std::vector<std::string> files = hostFiles(t[2]);

  std::string c = dosComponent(name);
  FUZZ_CHECK(c.empty() || (dosComponent(c) == c && c.size() <= 12));
  for (const std::string &file : files) {
    std::string h = dosNameOfHost(file);
    FUZZ_CHECK(h.empty() || dosComponent(h) == h);
  }
  dosIsDeviceComponent(name);
  std::string form = dosMaskForm(mask);
  FUZZ_CHECK(form.empty() || form.size() == 11);
  if (!form.empty() && !c.empty()) dosMaskMatches(form, c);

  std::string full;
  if (raisesNothing([&] { full = dosFullName(name); })) {
    std::string again;
    FUZZ_CHECK(raisesNothing([&] { again = dosFullName(full); }) && again == full);
  }
  raisesNothing([&] { dosFoldPath(dosSplitDrive(name, 'C').second, {"SUB"}); });
  checkHostPath(name, false);
  checkHostPath(name, true);
  dosIsDeviceName(name);
  checkHostFiles(files);
  DosSearch search;
  DosEntry entry;
  for (bool more = dosFindFirst(name, 0x10, search, entry); more; more = dosFindNext(search, entry))
    FUZZ_CHECK(!entry.name.empty());
  dosCloseAll();
  return 0;
}
