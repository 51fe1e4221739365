// The message and menu file: messages up to the first empty line, then the
// menu bar and the nine lists read as comma-separated fields, then "END".
#include "frame/resources.h"

#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "ui/fieldreader.h"

namespace {

// The next field, or the next whole line; the file ending first raises 62.
std::string field(FieldReader &r) {
  std::string f;
  if (!r.next(f)) raiseError(62);
  return f;
}

std::string wholeLine(FieldReader &r) {
  std::string l;
  if (!r.nextLine(l)) raiseError(62);
  return l;
}

int toInt(const std::string &s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 255) return 0;
  }
  return v;
}

} // namespace

bool loadResourceFile() {
  lastFileName = paths.messageFile;
  FieldReader r{dosOpen(paths.messageFile, DosMode::Read)};
  messages = MessageTable();
  for (int k = 1;; k++) {
    std::string l = wholeLine(r);
    if (l.empty()) break;
    if (k <= messageCount) messages.texts[size_t(k)] = l;
  }
  for (int e = 0; e < 7; e++) {
    MenuBarEntry &entry = messages.menuBar[size_t(e)];
    entry.keyCode = toInt(field(r));
    entry.title = field(r);
    messages.menuBarText += " " + entry.title;
    messages.menuEndColumn[size_t(e)] = int(messages.menuBarText.size()) + 1;
    messages.menuHotKeys.push_back(char(entry.keyCode));
  }
  // A list holds at most 10 items (slot 11 stays the empty end); a longer
  // block counts as a damaged file, like a wrong end marker.
  bool fits = true;
  for (auto &list : messages.menuTable) {
    list[0] = field(r);
    for (size_t u = 1;; u++) {
      std::string item = field(r);
      if (item.empty()) break;
      if (u < list.size() - 1)
        list[u] = item;
      else
        fits = false;
    }
  }
  std::string marker = wholeLine(r);
  dosClose(r.handle);
  return fits && marker == "END";
}
