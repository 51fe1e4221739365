#!/usr/bin/env bash
# make install into a DESTDIR: the programs, the message and help files, the
# man pages and the examples land under the prefix; the installed program
# tells its version, starts in a terminal from a fresh home in English and
# German with the installed texts (it never looks into the source tree: with
# them gone, it has no message file); both man pages format without a
# warning; make uninstall leaves nothing behind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"

root="$E2E_TMP/root"
prefix=/opt/corvanel-test
make -s -C "$CORVANEL_SRC" install BUILD="$CORVANEL_BUILD" JOBS=2 DESTDIR="$root" \
  PREFIX="$prefix" >"$E2E_TMP/install.out" 2>&1 || e2e_fail "make install: $(cat "$E2E_TMP/install.out")"
top="$root$prefix"
for f in bin/corvanel bin/corvanel-netsim share/corvanel/TZR-E.MSG share/corvanel/TZR-D.MSG \
  share/corvanel/TZR-E.HLP share/corvanel/TZR-D.HLP share/man/man1/corvanel.1.gz \
  share/man/man1/corvanel-netsim.1.gz share/doc/corvanel/examples/corvanel-poll.service \
  share/doc/corvanel/examples/corvanel-poll.timer share/doc/corvanel/examples/corvanel-online.service; do
  [[ -s $top/$f ]] || e2e_fail "not installed: $f"
done
[[ $("$top/bin/corvanel" --version) == "Corvanel 1.10" ]] || e2e_fail "--version: $("$top/bin/corvanel" --version)"
"$top/bin/corvanel-netsim" --help | grep -q -- '--gateway' || e2e_fail "corvanel-netsim --help"
# The usage comes from the installed help file, in the locale's language.
LANG=C CORVANEL_RESOURCES= "$top/bin/corvanel" --help | grep -q '^Usage: corvanel' ||
  e2e_fail "corvanel --help in English"
LANG=de_DE.UTF-8 CORVANEL_RESOURCES= "$top/bin/corvanel" --help | grep -q '^Aufruf: corvanel' ||
  e2e_fail "corvanel --help in German"

# Both man pages, formatted as man shows them, without a single warning.
for page in corvanel corvanel-netsim; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$top/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || e2e_fail "$page(1): $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$top/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "EXIT STATUS" ||
    e2e_fail "$page(1) does not format"
done

# Leaves the first-start form with Esc (and the box that may follow).
leave() {
  e2e_keys "$1" Escape
  local i
  for i in 1 2 3; do
    sleep 0.5
    [[ -n $(e2e_status "$1") ]] && return 0
    e2e_keys "$1" Enter
  done
  e2e_wait_exit "$1" >/dev/null
}

# One start of the installed program from a fresh home, in both languages.
CORVANEL_BIN="$top/bin/corvanel"
e2e_start en 80 25 LANG=C CORVANEL_RESOURCES=
e2e_wait_for en "$(e2e_msg 10)"
e2e_wait_for en "Quit File Edit"
leave en
e2e_start de 80 25 LANG=de_DE.UTF-8 CORVANEL_RESOURCES=
e2e_wait_for de "$(e2e_msg 10 D)"
e2e_wait_for de "Ende Datei"
leave de

# Without its installed texts it has none (the source tree is no fallback).
mv "$top/share/corvanel" "$top/share/away"
status=0
CORVANEL_HOME="$E2E_TMP/home-none" CORVANEL_RESOURCES= LANG=C setsid -w "$CORVANEL_BIN" /B \
  </dev/null >/dev/null 2>"$E2E_TMP/err" || status=$?
((status == 3)) || e2e_fail "without texts the run ended with $status"
grep -qF "Message file missing (TZR-?.MSG)" "$E2E_TMP/err" || e2e_fail "no line: $(cat "$E2E_TMP/err")"
mv "$top/share/away" "$top/share/corvanel"

make -s -C "$CORVANEL_SRC" uninstall BUILD="$CORVANEL_BUILD" DESTDIR="$root" PREFIX="$prefix" >/dev/null
left=$(find "$root" -type f)
[[ -z $left ]] || e2e_fail "left after uninstall: $left"
echo "install: ok"
