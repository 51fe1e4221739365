#!/usr/bin/env bash
# make deb: a Debian package that installs under /usr (the programs, the
# texts, the man pages, the examples) and names its library dependencies.
# Unpacked anywhere, its program finds its own texts. Skipped where
# dpkg-deb or cpack is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"

for tool in dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "install_deb: skipped ($tool is missing)"
    exit 77
  fi
done
make -s -C "$CORVANEL_SRC" deb BUILD="$CORVANEL_BUILD" JOBS=2 >"$E2E_TMP/deb.out" 2>&1 ||
  e2e_fail "make deb: $(cat "$E2E_TMP/deb.out")"
deb="$CORVANEL_BUILD/corvanel_1.10_$(dpkg --print-architecture).deb"
[[ -s $deb ]] || e2e_fail "no package $deb: $(cat "$E2E_TMP/deb.out")"

[[ $(dpkg-deb -f "$deb" Package) == corvanel ]] || e2e_fail "package name"
[[ $(dpkg-deb -f "$deb" Depends) == *libtinfo6* ]] || e2e_fail "Depends: $(dpkg-deb -f "$deb" Depends)"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/corvanel ./usr/bin/corvanel-netsim ./usr/share/corvanel/TZR-E.MSG \
  ./usr/share/corvanel/TZR-D.HLP ./usr/share/man/man1/corvanel.1.gz \
  ./usr/share/man/man1/corvanel-netsim.1.gz ./usr/share/doc/corvanel/examples/corvanel-poll.timer; do
  grep -q " $f\$" <<<"$contents" || e2e_fail "not in the package: $f"
done

dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
bin="$E2E_TMP/unpacked/usr/bin/corvanel"
[[ $("$bin" --version) == "Corvanel 1.10" ]] || e2e_fail "--version of the packaged program"
# A batch run from a fresh home stops at the missing identity, in the words
# of the packaged message file.
status=0
CORVANEL_HOME="$E2E_TMP/home" LANG=C setsid -w "$bin" /B </dev/null >/dev/null 2>"$E2E_TMP/err" ||
  status=$?
((status == 4)) || e2e_fail "the packaged program's batch run ended with $status: $(cat "$E2E_TMP/err")"
grep -qF "$(e2e_msg 12)" "$E2E_TMP/err" || e2e_fail "no identity line: $(cat "$E2E_TMP/err")"
echo "install_deb: ok"
