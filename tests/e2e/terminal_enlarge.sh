#!/usr/bin/env bash
# The request to enlarge a window too small for the screen lines speaks the
# user's language, umlauts included, is whole in a narrow window, and goes
# when the window is large again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

request=$(e2e_msg 161 D)
e2e_start de 80 25 LANG=de_DE.UTF-8 LC_ALL=
e2e_wait_for de "Ihr Name"
e2e_resize de 70 20
e2e_wait_for de "${request}25"
# In a narrow window the request goes on in the next row: the size asked for
# is not cut off.
e2e_resize de 30 10
e2e_wait_for de "auf 80 x 25"
e2e_resize de 80 25
e2e_wait_for de "Ihr Name"
e2e_wait_gone de "Bitte das Fenster"
echo "terminal_enlarge: ok"
