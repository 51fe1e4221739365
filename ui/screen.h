#pragma once
// Screen output and the window stack. Cursor output writes text at the cursor
// in the current colour; direct writes put runs of cells; pop-up windows save
// the cells they cover and put them back when they close, strictly last in,
// first out, four levels at most. List windows show ItemList in a frame with
// scroll marks. Lines and columns are 1-based except for writeCells (0-based).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct WindowLevel {
  int col = 0, row = 0;      // first interior column and line
  int width = 0, height = 0; // interior size
  int top = 0;               // ItemList index shown on the first line
  int count = 0;             // items of the list
  int cursor = 0;            // highlighted interior line
  std::string helpTopic;
  std::string hotKeys;            // first character of each item, upper-cased
  std::vector<std::string> saved; // per framed line: width + 2 cells, char/attr pairs
};

struct WindowStack {
  int currentLevel = -1;
  std::array<WindowLevel, 5> level; // levels 0-3; a fifth request still gets a record
};
inline WindowStack windows;
// The shared list of items; the first empty item ends it.
inline std::array<std::string, 101> ItemList;
// The widest interior of a list window: a longer item is cut.
constexpr int listWidthMost = 75;

// Raises currentLevel for a new window and returns its record; a window at
// level 0 is placed at col/row, one above it is chained by openListWindow.
WindowLevel &raiseLevel(int col, int row);

// The topmost window (currentLevel must be >= 0).
inline WindowLevel &topWindow() {
  return windows.level[windows.currentLevel];
}

// Video detection: returns the video mode (7 on a terminal without colours, else 3).
int detectVideo();
// Maps every colour above 1 to 7 and the rest to 0 when monochrome is on.
void applyMonoColours();

// The text modes of the PC, in lines.
inline constexpr std::array<int, 5> screenLineModes = {25, 30, 43, 50, 60};
// Lines of the screen: textRows + 1, or 24 on a terminal of 24 rows.
int screenLines();
// True when n lines are one of screenLineModes.
bool isScreenLineMode(int n);
// Sets the text mode of n lines (one of screenLineModes; error 5 otherwise). A
// terminal of exactly 24 rows shows none of them, so it gets 24 lines instead.
void setScreenLines(int n);
// The lines a mode of n lines gets on the terminal as it is now.
int fittedScreenLines(int n);
// The largest mode of at most n lines that the terminal can show; 25 when none can.
int largestFittingMode(int n);
// After the terminal changed its size: sets the lines the settings' mode gets
// now. True when they changed (the screen is then blank and must be redrawn).
bool refitScreenLines();
void clearScreen();

void setCursor(int line, int column);
void showCursor(bool on);
void setColour(int fore, int back);
void setColour(int fore);
void putText(const std::string &text);
void putLine(const std::string &text);
uint8_t readCell(int line, int column);

// 0-based direct write; runs on into the next line at column 80.
void writeCells(const std::string &text, uint8_t attribute, int line0, int column0);
// Exchanges buffer cells (char/attr pairs) with the screen from 1-based line/column.
void swapCells(std::string &buffer, int line, int column);
// Rewrites the characters shown at a run of cells in another attribute.
void recolourCells(int line, int column, int count, uint8_t attribute);

void openWindowFrame();
void closeWindow();
void openListWindow();
void drawList();
