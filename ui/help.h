#pragma once
// Context help: the section of the help file named by the topmost window's topic.
#include <cstddef>

// The widest help line a window can frame on the screen; wider ones are cut.
constexpr size_t maxHelpWidth = 75;

// Shows the topmost window's help section ("#MAIN" with no window open) until
// the user closes it; the screen and ItemList are as before afterwards. Does
// nothing when the file lacks the header word, the section or its text.
void showHelp();
