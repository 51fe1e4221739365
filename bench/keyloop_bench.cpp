// Speed of the key loop on the headless screen, on a 900-line text: a letter
// held down in the middle of the text (every key inserts and the lines wrap),
// the cursor held down, and paging through the text with PgDn. Each key goes
// through the real loop with its idle redraw, as keys arriving at the repeat
// rate do. Prints the time and the cells changed per key; a key repeat of 30
// a second leaves about 33 ms per key.
//
// Usage: keyloop_bench [keys per run]   (--smoke: a short run that checks the text)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "editor/editbuffer.h"
#include "editor/keyloop.h"
#include "editor/textbuffer.h"
#include "frame/messages.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/input.h"

namespace {

// A 900-line text of words, each line about 60 characters.
void loadSampleText() {
  clearText();
  for (int i = 0; i < 900; i++) {
    std::string line = "Line " + std::to_string(i + 1) + ":";
    while (line.size() < 60) line += " radio mail text";
    textBuffer.lines[size_t(i)] = line;
  }
  textBuffer.lineCount = 900;
  drawFrame();
  drawStatus();
}

// One key as a held key arrives: alone, handled by the loop, which then goes idle.
void feedKey(const std::string &key) {
  headlessPushKey(key);
  try {
    runKeyLoop();
  } catch (const HeadlessInputExhausted &) {
  }
}

// Feeds count keys, each chosen by nextKey, and prints the time and the cells
// changed per key.
void runKeys(const char *name, int count, const std::function<std::string()> &nextKey) {
  long cellsBefore = videoCellsFlushed();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; i++) feedKey(nextKey());
  auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
  std::printf("%-28s %7d keys %9.1f us/key %7.1f cells/key\n", name, count, us.count() / count,
              double(videoCellsFlushed() - cellsBefore) / count);
}

// Characters c in the whole text.
long countChars(char c) {
  long n = 0;
  for (int i = 0; i < textBuffer.lineCount; i++)
    for (char ch : textBuffer.lines[size_t(i)]) n += ch == c;
  return n;
}

bool fail(const char *what) {
  std::fprintf(stderr, "keyloop_bench: %s\n", what);
  return false;
}

} // namespace

int main(int argc, char **argv) {
  bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
  int count = smoke ? 60 : argc > 1 ? std::atoi(argv[1]) : 5000;
  if (count <= 0) count = 5000;
  videoStart(true);
  hostClockSetVirtual(true);
  messages.menuBarText = " X File Edit Block Send Setup Run";
  bool ok = true;

  loadSampleText();
  textBuffer.topLine = 440;
  textBuffer.cursorRow = 10;
  textBuffer.cursorCol = 20;
  runKeys("letter held (insert, wrap)", count, [] { return std::string("q"); });
  if (textBuffer.lineCount < 997 && countChars('q') != count) ok = fail("typed letters lost");

  loadSampleText();
  runKeys("Down held", count, [] { return extendedKey(80); });
  if (textBuffer.cursorLine() != std::min(count, 900)) ok = fail("Down did not reach its line");

  // PgDn to the end of the text, then Ctrl+Home back to its start, and again.
  loadSampleText();
  runKeys("PgDn through the text", count,
          [] { return extendedKey(textBuffer.cursorLine() >= textBuffer.lineCount ? 119 : 81); });
  if (textBuffer.lineCount != 900 || countChars(':') != 900) ok = fail("paging changed the text");
  return ok ? 0 : 1;
}
