#pragma once
// Context help: the section of the help file named by the topmost window's topic.

void showHelp();
