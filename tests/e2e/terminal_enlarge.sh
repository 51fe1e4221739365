#!/usr/bin/env bash
# The request to enlarge a window too small for the screen lines speaks the
# user's language, umlauts included, and goes when the window is large again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

request=$(e2e_msg 161 D)
e2e_start de 80 25 LANG=de_DE.UTF-8 LC_ALL=
e2e_wait_for de "Ihr Name"
e2e_resize de 70 20
e2e_wait_for de "${request}25"
e2e_resize de 80 25
e2e_wait_for de "Ihr Name"
e2e_wait_gone de "$request"
echo "terminal_enlarge: ok"
