#pragma once
// The transfer run: checks and configures the modem, waits for the carrier,
// goes on line, sends every pending line of the job file while filing what
// arrives, and processes the received mail at its end.

// Runs one transfer (or stays on line with stayOnline) and returns when done.
// Unless in batch mode, a notice at its end says what was sent and received.
void runTransfer();
