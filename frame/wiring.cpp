/*
 * Stores the command functions in the menu table, the key loop's command table and three hooks;
 * nothing runs here, and the targets are called later through these entries.
 */
#include "frame/wiring.h"

#include "commands/editcmds.h"
#include "commands/filecmds.h"
#include "commands/programs.h"
#include "commands/settings.h"
#include "editor/keyloop.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "mailstore/jobqueue.h"
#include "mailstore/transmenu.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/menu.h"
#include "ui/screen.h"

void wireCommands() {
  // Slots are filled from 1 to 6; slot 0 is not set here.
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
  // A run waiting for a file that another run holds says so while it waits.
  dosLockWaitHook = [](const std::string &name, bool waiting) {
    // The calls must come in pairs: closeWindow is not told which window to close, so a false
    // without its earlier true would not be closing this notice.
    if (waiting)
      showReportedNotice(msg(177) + name);
    else
      closeWindow();
  };
  saveSettingsHook = [] {
    // Runs first, so that its effects are in place when the configuration is written.
    noteOwnGatewayFiles();
    writeConfig();
  };
}
