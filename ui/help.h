#pragma once
// Context help: the section of the help file named by the topmost window's topic.

// Shows the topmost window's help section ("#MAIN" with no window open) until
// the user closes it; the screen and ItemList are as before afterwards. Does
// nothing when the file lacks the header word, the section or its text.
void showHelp();
