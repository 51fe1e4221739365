// Undo and redo as differences between copies of the text: a step holds only
// the lines that differ, so a typed word costs one line and a loaded text two
// texts. The copy is the text as of the last closed step; a step still open
// (typing or deleting in a row) is taken again from the copy after each key.
#include "editor/undo.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "editor/textbuffer.h"

namespace {

using Lines = std::vector<std::string>;

struct CursorPlace {
  int topLine = 0, cursorRow = 0, cursorCol = 0;
};

// The file the text belongs to.
struct TextFile {
  std::string name;
  TextFileForm form;
};

struct Step {
  int first = 0; // the first line that differs
  Lines before;  // the differing lines in the older text
  Lines after;   // and in the newer one
  CursorPlace cursorBefore, cursorAfter;
  bool fileChanged = false;
  TextFile fileBefore, fileAfter; // only when fileChanged
  size_t cost = 0;
};

struct UndoState {
  bool started = false;
  Lines copy;         // the text as of the last closed step
  TextFile copyFile;  // and the file it belonged to
  CursorPlace cursor; // the cursor after the last key
  std::deque<Step> steps;
  size_t done = 0;                     // steps[0, done) can be undone, the others redone
  long savedAt = -1;                   // the value of done at which the text equals its file
  EditKind openKind = EditKind::Other; // the kind of the open last step
  size_t cost = 0;
  // The last key, reported and not yet compared: its kind, and the cursor as
  // the key left it (the idle redraw may move it to fit the screen).
  bool keyPending = false;
  EditKind pendingKind = EditKind::Other;
  CursorPlace pendingCursor;
};
UndoState undo;

CursorPlace currentCursor() {
  const TextBuffer &b = textBuffer;
  return {b.topLine, b.cursorRow, b.cursorCol};
}

bool sameFile(const TextFile &f) {
  return f.name == textBuffer.currentFileName && f.form == textBuffer.fileForm;
}

TextFile currentFile() {
  return {textBuffer.currentFileName, textBuffer.fileForm};
}

size_t costOf(const Lines &lines) {
  size_t n = 0;
  for (const std::string &s : lines) n += s.size() + sizeof(std::string);
  return n;
}

size_t costOf(const TextFile &f) {
  size_t n = f.name.size();
  for (const auto &[text, bytes] : f.form.original) n += text.size() + bytes.size() + 64;
  return n;
}

size_t costOf(const Step &s) {
  return sizeof(Step) + costOf(s.before) + costOf(s.after) +
         (s.fileChanged ? costOf(s.fileBefore) + costOf(s.fileAfter) : 0);
}

// The difference between the copy and the text: false when they are equal.
bool takeDifference(Step &s) {
  const TextBuffer &b = textBuffer;
  const Lines &old = undo.copy;
  int n = int(old.size()), m = b.lineCount;
  int p = 0;
  while (p < n && p < m && old[size_t(p)] == b.lines[size_t(p)]) p++;
  int q = 0; // equal lines at the end, not overlapping the equal start
  while (q < n - p && q < m - p && old[size_t(n - 1 - q)] == b.lines[size_t(m - 1 - q)]) q++;
  if (p == n && p == m) return false;
  s.first = p;
  s.before.assign(old.begin() + p, old.begin() + (n - q));
  s.after.assign(b.lines.begin() + p, b.lines.begin() + (m - q));
  return true;
}

// Replaces `count` lines of the text from `first` by `with`; the lines after
// them move, and the slots past the new end are emptied.
void replaceTextLines(int first, size_t count, const Lines &with) {
  TextBuffer &b = textBuffer;
  int n = b.lineCount, d = int(with.size()) - int(count), tail = first + int(count);
  if (d > 0)
    std::move_backward(b.lines.begin() + tail, b.lines.begin() + n, b.lines.begin() + n + d);
  else if (d < 0)
    std::move(b.lines.begin() + tail, b.lines.begin() + n, b.lines.begin() + tail + d);
  std::copy(with.begin(), with.end(), b.lines.begin() + first);
  b.lineCount = n + d;
  for (int i = b.lineCount; i < n; i++) b.lines[size_t(i)].clear();
}

void replaceCopyLines(int first, size_t count, const Lines &with) {
  Lines &c = undo.copy;
  size_t common = std::min(count, with.size()); // lines replaced where they stand
  std::copy_n(with.begin(), common, c.begin() + first);
  auto rest = c.begin() + first + long(common);
  if (count > common)
    c.erase(rest, rest + long(count - common));
  else
    c.insert(rest, with.begin() + long(common), with.end());
}

// The copy takes the change of the last step.
void copyLastStep() {
  const Step &s = undo.steps.back();
  replaceCopyLines(s.first, s.before.size(), s.after);
}

// Ends the open step.
void closeOpenStep() {
  if (undo.openKind == EditKind::Other) return;
  copyLastStep();
  undo.openKind = EditKind::Other;
}

void addStep(Step s) {
  while (undo.steps.size() > undo.done) {
    undo.cost -= undo.steps.back().cost;
    undo.steps.pop_back();
  }
  if (undo.savedAt > long(undo.done)) undo.savedAt = -1; // that state is gone
  s.cost = costOf(s);
  undo.cost += s.cost;
  undo.steps.push_back(std::move(s));
  undo.done++;
}

// Beyond the memory bound the oldest steps go; the newest one always stays
// (the steps to redo have gone already when a step grows or comes).
void keepWithinBound() {
  while (undo.cost > undoMemoryBound && undo.done > 1) {
    undo.cost -= undo.steps.front().cost;
    undo.steps.pop_front();
    undo.done--;
    undo.savedAt = undo.savedAt > 0 ? undo.savedAt - 1 : -1;
  }
}

// Puts one side of a step into the text and the copy.
void applyStep(const Step &s, bool backwards) {
  TextBuffer &b = textBuffer;
  const Lines &from = backwards ? s.after : s.before;
  const Lines &to = backwards ? s.before : s.after;
  replaceTextLines(s.first, from.size(), to);
  replaceCopyLines(s.first, from.size(), to);
  const CursorPlace &c = backwards ? s.cursorBefore : s.cursorAfter;
  b.topLine = c.topLine;
  b.cursorRow = c.cursorRow;
  b.cursorCol = c.cursorCol;
  if (s.fileChanged) {
    const TextFile &f = backwards ? s.fileBefore : s.fileAfter;
    b.currentFileName = f.name;
    b.fileForm = f.form;
    undo.copyFile = f;
  }
  b.blockStartLine = b.blockEndLine = -1;
  b.modified = long(undo.done) != undo.savedAt;
  b.redrawFlags = 6;
  undo.cursor = currentCursor();
}

void start() {
  if (textBuffer.swappedOut) return;
  undo = UndoState();
  undo.started = true;
  undo.copy.assign(textBuffer.lines.begin(), textBuffer.lines.begin() + textBuffer.lineCount);
  undo.copyFile = currentFile();
  undo.cursor = currentCursor();
  if (!textBuffer.modified) undo.savedAt = 0;
}

// Compares the key that waits: its difference becomes a step or grows the
// open one.
void takeInKey() {
  undo.keyPending = false;
  EditKind kind = undo.pendingKind;
  bool grows = kind != EditKind::Other && kind == undo.openKind;
  if (!grows) closeOpenStep();
  Step s;
  bool changed = kind != EditKind::Moving && takeDifference(s);
  if (grows) {
    // The open step is taken anew from the copy, from where the run began.
    Step &open = undo.steps.back();
    undo.cost -= open.cost;
    if (changed) {
      s.cursorBefore = open.cursorBefore;
      s.cursorAfter = undo.pendingCursor;
      s.cost = costOf(s);
      undo.cost += s.cost;
      open = std::move(s);
    } else { // the run undid itself
      undo.steps.pop_back();
      undo.done--;
      undo.openKind = EditKind::Other;
    }
  } else if (changed) {
    s.cursorBefore = undo.cursor;
    s.cursorAfter = undo.pendingCursor;
    if (!sameFile(undo.copyFile)) {
      s.fileChanged = true;
      s.fileBefore = undo.copyFile;
      s.fileAfter = currentFile();
      undo.copyFile = s.fileAfter;
    }
    addStep(std::move(s));
    undo.openKind = kind;
    if (kind == EditKind::Other) copyLastStep(); // closed at once
  } else if (!sameFile(undo.copyFile)) {
    undo.copyFile = currentFile(); // saved under a new name: no change of the text
  }
  keepWithinBound();
  if (!textBuffer.modified) undo.savedAt = long(undo.done);
  undo.cursor = undo.pendingCursor;
}

// A typing or deleting key joins the waiting key of its kind: their run is
// taken anew from the copy anyway, so keys typed ahead (a paste) are
// compared with the text once, not each of them.
bool joinsWaitingKey(EditKind kind) {
  return undo.keyPending && kind == undo.pendingKind &&
         (kind == EditKind::Typing || kind == EditKind::Deleting);
}

} // namespace

bool undoKeyWaiting() {
  return undo.keyPending;
}

void settleUndo() {
  if (undo.keyPending && !textBuffer.swappedOut) takeInKey();
}

void prepareUndo(EditKind next) {
  if (!joinsWaitingKey(next)) settleUndo();
  if (!undo.started) start();
}

void recordEdit(EditKind kind) {
  if (textBuffer.swappedOut) return;
  if (!joinsWaitingKey(kind)) settleUndo();
  if (!undo.started) return start();
  undo.keyPending = true;
  undo.pendingKind = kind;
  undo.pendingCursor = currentCursor();
}

bool undoEdit() {
  settleUndo();
  if (!undo.started) return false;
  closeOpenStep();
  if (undo.done == 0) return false;
  undo.done--;
  applyStep(undo.steps[undo.done], true);
  return true;
}

bool redoEdit() {
  settleUndo();
  if (!undo.started) return false;
  closeOpenStep();
  if (undo.done == undo.steps.size()) return false;
  undo.done++;
  applyStep(undo.steps[undo.done - 1], false);
  return true;
}

void clearUndo() {
  undo = UndoState();
}

int undoSteps() {
  settleUndo();
  return int(undo.done);
}

size_t undoMemory() {
  settleUndo();
  return undo.cost;
}
