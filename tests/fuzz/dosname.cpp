// The DOS name layer on names from anywhere (typed, received, in files):
// up to three texts split at NUL bytes serve as a name, a mask and a host
// directory entry. Names in the 8.3 view are stable when taken again, full
// names fold to themselves, and a host path never leaves its drive's folder.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  dosMakeDir("C:\\SUB");
  writeDosFile("C:\\SUB\\A.TXT", "");
  std::vector<std::string> t = texts(std::string(reinterpret_cast<const char *>(data), size));
  const std::string &name = t[0], &mask = t[1], &hostEntry = t[2];

  std::string c = dosComponent(name);
  FUZZ_CHECK(c.empty() || (dosComponent(c) == c && c.size() <= 12));
  std::string h = dosNameOfHost(hostEntry);
  FUZZ_CHECK(h.empty() || dosComponent(h) == h);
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
  DosSearch search;
  DosEntry entry;
  for (bool more = dosFindFirst(name, 0x10, search, entry); more; more = dosFindNext(search, entry))
    FUZZ_CHECK(!entry.name.empty());
  dosCloseAll();
  return 0;
}
