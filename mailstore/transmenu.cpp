// Menu 4, the transmission menu. The address book and the modem information
// box are reached from here; send, collect, log and on line come with the
// transfer run.
#include "mailstore/transmenu.h"

#include "commands/numberlist.h"
#include "link/modem.h"
#include "ui/menu.h"
#include "ui/screen.h"

void transmissionMenu() {
  prepareMenu(3);
  topWindow().cursor = 0;
  switch (pickFromList()) {
  case 3: openNumberList(); break;
  case 5: showModemInfo(); break;
  default: break;
  }
  closeWindow();
}
