#include "frame/wiring.h"

#include "commands/editcmds.h"
#include "commands/filecmds.h"
#include "commands/programs.h"
#include "commands/settings.h"
#include "editor/keyloop.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "mailstore/jobqueue.h"
#include "mailstore/transmenu.h"
#include "ui/menu.h"

void wireCommands() {
  menuHandlers[1] = fileMenu;
  menuHandlers[2] = editMenu;
  menuHandlers[3] = blockMenu;
  menuHandlers[4] = transmissionMenu;
  menuHandlers[5] = settingsMenu;
  menuHandlers[6] = programsMenu;
  editorCommands.quitProgram = quitProgram;
  editorCommands.loadText = loadText;
  editorCommands.searchAgain = searchAgain;
  editorCommands.chooseSpecialCharacter = chooseSpecialCharacter;
  editorCommands.blockCommand = blockCommand;
  editorCommands.markBlock = markBlock;
  editorCommands.sendFiles = sendFiles;
  editorCommands.restoreSwappedText = restoreSwappedText;
  editorCommands.quitOnRequest = quitOnRequest;
  clearSendListHook = clearSendList;
  saveSettingsHook = [] {
    noteOwnGatewayFiles();
    writeConfig();
  };
}
