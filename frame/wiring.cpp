#include "frame/wiring.h"

#include "commands/editcmds.h"
#include "commands/filecmds.h"
#include "commands/programs.h"
#include "commands/settings.h"
#include "editor/keyloop.h"
#include "mailstore/transmenu.h"
#include "ui/menu.h"

void wireCommands() {
  menuHandlers[1] = menuFile;
  menuHandlers[2] = menuEdit;
  menuHandlers[3] = menuBlock;
  menuHandlers[4] = menuTransmission;
  menuHandlers[5] = menuSettings;
  menuHandlers[6] = menuPrograms;
  editorCommands.quitProgram = quitProgram;
  editorCommands.loadText = loadText;
  editorCommands.searchAgain = searchAgain;
  editorCommands.chooseSpecialCharacter = chooseSpecialCharacter;
  editorCommands.blockCommand = blockCommand;
  editorCommands.markBlock = markBlock;
}
