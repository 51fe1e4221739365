#pragma once
// Menu 4, the transmission menu: send, collect, address book, log, modem
// information, on line.

void transmissionMenu(); // the handler of menu 4
