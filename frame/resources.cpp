// The message and menu file: messages up to the first empty line, then the
// menu bar and the nine lists read as comma-separated fields, then "END".
#include "frame/resources.h"

#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/error.h"

namespace {

// Field reader over the file's lines: a field that ends at a comma leaves the
// rest of its line for the next field.
struct FieldReader {
  int handle;
  std::string rest;
  bool pending = false;

  std::string line() {
    std::string l;
    if (!dosReadLine(handle, l)) raiseError(62);
    return l;
  }

  std::string field() {
    std::string s = pending ? rest : line();
    pending = false;
    size_t p = s.find_first_not_of(' ');
    if (p == std::string::npos) return std::string();
    std::string value;
    size_t end;
    if (s[p] == '"') {
      size_t close = s.find('"', p + 1);
      value = s.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
      end = close == std::string::npos ? std::string::npos : s.find(',', close);
    } else {
      end = s.find(',', p);
      value = s.substr(p, end == std::string::npos ? std::string::npos : end - p);
    }
    if (end != std::string::npos) {
      rest = s.substr(end + 1);
      pending = true;
    }
    return value;
  }
};

int toInt(const std::string& s) {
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
    std::string l = r.line();
    if (l.empty()) break;
    if (k <= 105) messages.texts[size_t(k)] = l;
  }
  for (int e = 0; e < 7; e++) {
    MenuBarEntry& entry = messages.menuBar[size_t(e)];
    entry.keyCode = toInt(r.field());
    entry.title = r.field();
    messages.menuBarText += " " + entry.title;
    messages.menuEndColumn[size_t(e)] = int(messages.menuBarText.size()) + 1;
    messages.menuHotKeys.push_back(char(entry.keyCode));
  }
  // A list holds at most 10 items (slot 11 stays the empty end); a longer
  // block counts as a damaged file, like a wrong end marker.
  bool fits = true;
  for (auto& list : messages.menuTable) {
    list[0] = r.field();
    for (size_t u = 1;; u++) {
      std::string item = r.field();
      if (item.empty()) break;
      if (u < list.size() - 1) list[u] = item;
      else fits = false;
    }
  }
  r.pending = false;
  std::string marker = r.line();
  dosClose(r.handle);
  return fits && marker == "END";
}
