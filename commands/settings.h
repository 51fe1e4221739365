#pragma once
// Menu 5, the settings: the modem port, the character set of text files, the
// toggles, the printer settings, the colour chooser and the screen lines. Every
// item marks the configuration record for writing (configDirty); the screen
// lines that the terminal cannot show are refused and change nothing.

// Menu 5's handler.
void settingsMenu();
// Copies item list 4 into ItemList with the current values appended.
void buildSettingsMenu();

// The list of ports (none, COM1 to COM4) one level up.
void chooseComPort();
// Switches between the PC and the ANSI set; the text is converted towards ANSI
// (after a question when it is not empty).
void toggleCharacterSet();
// Number field for the print margin, text field for the printer device.
void editPrintMargin();
void editPrinterDevice();
// The colour chooser over the roles of the colour table; colours take effect at once.
void chooseColours();
// The list of 25, 30, 43, 50 and 60 lines. Returns false when the terminal
// cannot show the chosen number (the error box has then been shown).
bool chooseScreenLines();
