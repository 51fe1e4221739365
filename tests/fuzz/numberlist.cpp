// TZR.LST as it may be found: read, written anew and shown in the chooser,
// used with keys. The rewrite changes no line that holds something: the
// book's lines come back as they were (in the book's order), the file's
// lines beyond the 100th follow them unchanged, and empty lines among the
// first 100 are dropped (so that lines from beyond may move up into the
// book, which shows every entry again).
#include <algorithm>

#include "commands/numberlist.h"
#include "tests/fuzz/fuzzfix.h"
#include "ui/strutil.h"

namespace {

std::vector<std::string> fileLines(const std::string &name) {
  std::vector<std::string> lines;
  int h = dosOpen(name, DosMode::Read);
  for (std::string line; dosReadLine(h, line);) lines.push_back(line);
  dosClose(h);
  return lines;
}

// The book's entries without trailing blanks, sorted.
std::vector<std::string> shown(const NumberList &book) {
  std::vector<std::string> lines;
  for (const std::string &entry : book.entries) lines.push_back(trimRight(entry));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines that hold something, sorted.
std::vector<std::string> nonEmpty(std::vector<std::string> lines) {
  std::erase(lines, "");
  std::sort(lines.begin(), lines.end());
  return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  in.queueKeys();
  writeDosFile(paths.numberListFile, in.rest());
  fuzzRun([&] {
    std::vector<std::string> before = fileLines(paths.numberListFile);
    NumberList book = loadNumberList();
    saveNumberList(book);
    std::vector<std::string> was = shown(book), is = shown(loadNumberList());
    FUZZ_CHECK(std::includes(is.begin(), is.end(), was.begin(), was.end()));
    std::vector<std::string> after = fileLines(paths.numberListFile);
    FUZZ_CHECK(nonEmpty(after) == nonEmpty(before));
    if (before.size() > size_t(numberListLimit)) {
      FUZZ_CHECK(after.size() >= before.size() - numberListLimit);
      FUZZ_CHECK(std::equal(before.begin() + numberListLimit, before.end(),
                            after.end() - long(before.size() - numberListLimit)));
    }
    chooseFromNumberList();
  });
  return 0;
}
