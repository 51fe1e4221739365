#!/usr/bin/env bash
# corvanel --help prints the usage in the language of the locale, from the
# help file (umlauts as UTF-8), creates no home, and says so when the help
# file is missing; --help and --version that cannot write their text (a
# full disk) say so and end with the status of a file error; so does the
# simulator's --help, with its status of a failed set-up.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

home="$E2E_TMP/home"
for lang in C de_DE.UTF-8; do
  out=$(CORVANEL_HOME="$home" LANG=$lang "$CORVANEL_BIN" --help) || e2e_fail "$lang: --help failed"
  case $lang in
  C) first="Usage: corvanel [file] [/B] [/C] [/M] [/O] [/T]" word="Environment:" ;;
  *) first="Aufruf: corvanel [Datei] [/B] [/C] [/M] [/O] [/T]" word="Befehlsinterpreter für externe" ;;
  esac
  [[ $(head -1 <<<"$out") == "$first" ]] || e2e_fail "$lang: first line: $(head -1 <<<"$out")"
  [[ $out == *"$word"* ]] || e2e_fail "$lang: no '$word' in: $out"
  [[ $out != *$'\r'* && $out != *"#"[A-Z]* ]] || e2e_fail "$lang: more than the usage: $out"
  [[ ! -e $home ]] || e2e_fail "--help created the home"
done
[[ $("$CORVANEL_BIN" -h) == "$(LANG=C "$CORVANEL_BIN" --help)" ]] || e2e_fail "-h differs from --help"

# Without the help file: a message on standard error and the status of a file error.
mkdir -p "$E2E_TMP/empty"
status=0
CORVANEL_RESOURCES="$E2E_TMP/empty" LANG=C "$CORVANEL_BIN" --help >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
  status=$?
((status == 3)) || e2e_fail "a missing help file ended with $status"
grep -q "TZR-E.HLP" "$E2E_TMP/err" || e2e_fail "the missing file is not named: $(cat "$E2E_TMP/err")"

# Standard output on a full device: the text is lost, which is no success.
for arg in --help --version; do
  status=0
  LANG=C "$CORVANEL_BIN" "$arg" >/dev/full 2>"$E2E_TMP/err" || status=$?
  ((status == 3)) || e2e_fail "$arg on a full disk ended with $status"
  grep -q "cannot write" "$E2E_TMP/err" || e2e_fail "$arg on a full disk: $(cat "$E2E_TMP/err")"
done
status=0
"$CORVANEL_BUILD/corvanel-netsim" --help >/dev/full 2>"$E2E_TMP/err" || status=$?
((status == 1)) || e2e_fail "corvanel-netsim --help on a full disk ended with $status"
grep -q "cannot write" "$E2E_TMP/err" || e2e_fail "corvanel-netsim --help: $(cat "$E2E_TMP/err")"
echo "usage: ok"
