// The file selector: a typed name is taken as it is; a mask lists the matching
// files and the [directories] in a pick list, and choosing a directory walks
// into it (or out, with [..]). The directory and extension used last become
// the defaults of the configuration record.
#include "ui/filesel.h"

#include <algorithm>

#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int maxEntries = 100;

bool hasWildcards(const std::string &s) {
  return s.find_first_of("*?") != std::string::npos;
}

// Sets a default of the configuration record, marking the record for writing
// when it changes.
void setDefault(std::string &field, const std::string &value) {
  if (field == value) return;
  field = value;
  configDirty = true;
}

// The dot of the name's extension: one among its last four characters and
// behind its directory part; npos when it has none.
size_t extensionDot(const std::string &v) {
  size_t dot = v.find('.', v.size() > 4 ? v.size() - 4 : 0);
  size_t dir = v.find_last_of("\\:");
  return dir != std::string::npos && dot != std::string::npos && dot < dir ? std::string::npos
                                                                           : dot;
}

// The name with "." and the default extension behind it when it has none.
std::string withExtension(const std::string &v) {
  return extensionDot(v) == std::string::npos ? v + "." + config.defaultExtension : v;
}

// The typed name completed: a mask for a bare directory, the default extension
// for a name without one. Takes a typed extension as the new default.
std::string completeName(std::string v) {
  if (v.back() == ':' || v.back() == '\\') v += "*";
  size_t dot = extensionDot(v);
  if (dot == std::string::npos) {
    v = withExtension(v);
  } else {
    std::string ext = v.substr(dot + 1);
    if (!hasWildcards(ext) && ext != paths.mailboxExtension)
      setDefault(config.defaultExtension, ext);
  }
  return v;
}

// The directory part: up to and including the last "\" or ":".
std::string directoryPart(const std::string &v) {
  size_t p = v.find_last_of("\\:");
  return p == std::string::npos ? "" : v.substr(0, p + 1);
}

// True when the name has a directory or a drive.
bool hasDirectory(const std::string &name) {
  return name.find('\\') != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// Appends the search results to ItemList from position n while the list has
// room; directories only (as "[NAME]") or files only. Returns the new count.
int listEntries(const std::string &pattern, bool directories, int n) {
  lastFileName = pattern;
  bool failed = findFirst(pattern, directories ? 0x10 : 0);
  while (!failed && n < maxEntries) {
    if (!directories)
      ItemList[size_t(n++)] = SearchRecord.name;
    else if ((SearchRecord.attribute & 0x10) && SearchRecord.name != ".")
      ItemList[size_t(n++)] = "[" + SearchRecord.name + "]";
    failed = findNext();
  }
  return n;
}

// The width of the name field for its starting value: the usual width, or as
// wide as a longer value (a name in a deep directory) as far as the window
// beside the prompt allows, so that the value is not cut into another name.
int nameFieldWidth(const std::string &prompt, const std::string &value) {
  int room = listWidthMost - int(prompt.size()) - 1;
  return std::max(fileNameWidth, std::min(int(value.size()), room));
}

// Asks for a file name in the field, offering `name`. The field widens to a
// longer name as far as the window allows; a name longer still is offered
// without its directory, which an answer without one gets back: it never
// shrinks to another file's name. Empty when cancelled.
std::string promptName(const std::string &prompt, const std::string &name) {
  bool fits = name.size() <= size_t(nameFieldWidth(prompt, name));
  std::string dir = fits ? "" : directoryPart(name);
  FieldValue = name.substr(dir.size());
  promptField(prompt, FieldFileName, nameFieldWidth(prompt, FieldValue));
  if (FieldValue.empty() || hasDirectory(FieldValue)) return FieldValue;
  return dir + FieldValue;
}

// Shows the sorted list and returns the 0-based entry chosen, or -1.
int pickEntry(int n) {
  sortStrings(n);
  windows.currentLevel++;
  WindowLevel &w = topWindow();
  w.helpTopic = "#FLIST";
  std::string current =
      textBuffer.currentFileName.empty() ? "" : fileNamePart(textBuffer.currentFileName);
  auto found = std::find(ItemList.begin(), ItemList.begin() + n, current);
  w.cursor = current.empty() || found == ItemList.begin() + n ? 0 : int(found - ItemList.begin());
  if (windows.currentLevel == 0) {
    w.col = 30;
    w.row = 11 - std::min(n, 22) / 3;
  }
  int choice = pickFromList();
  closeWindow();
  return choice - 1;
}

// The directory part after walking into a [directory] entry, or out with [..].
std::string walkedDirectory(std::string dir, const std::string &name) {
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (name != "..") return dir + "\\" + name;
  size_t p = dir.size() > 1 ? dir.rfind('\\', dir.size() - 2) : std::string::npos;
  return p == std::string::npos ? "" : dir.substr(0, p);
}

} // namespace

std::string selectFile(const std::string &prompt, const std::string &value) {
  std::string shownPrompt = prompt, offered = value;
  for (;;) {
    std::string answer = promptName(shownPrompt, offered);
    if (answer.empty()) return "";
    std::string v = completeName(answer);
    std::string dir = directoryPart(v);
    setDefault(config.textDirectory, dir);
    if (!hasWildcards(v)) return v;

    int n = listEntries(dir + "*.*", true, 0);
    n = listEntries(v, false, n);
    ItemList[size_t(n)].clear();
    if (n == 0) {
      // A directory that may not be listed is named, not taken for one
      // without matching files.
      showError(!dir.empty() && dosFolderDenied(dir) ? dir + ": " + msg(88) : msg(76));
      return "";
    }
    int chosen = n == 1 ? 0 : pickEntry(n);
    if (chosen < 0) return "";
    const std::string entry = ItemList[size_t(chosen)];
    if (entry[0] != '[') return dir + entry;
    offered =
        walkedDirectory(dir, entry.substr(1, entry.size() - 2)) + "\\*." + config.defaultExtension;
    shownPrompt = msg(77);
  }
}

std::string askSaveName(const std::string &prompt, const std::string &value) {
  std::string name = hasDirectory(value) ? value : config.textDirectory + value;
  std::string answer = promptName(prompt, withExtension(name));
  // A typed name is completed as the selector completes it, so that loading
  // or sending the same name finds the saved file.
  if (answer.empty() || hasWildcards(answer)) return "";
  return withExtension(answer);
}
