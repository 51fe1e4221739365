#pragma once
// Connects the commands of the other folders to the menu bar, the key loop and
// the error handler (the lower layers reach them only through these tables).

void wireCommands();
