#!/usr/bin/env bash
# `make run`: starts Corvanel on a demo home under the build folder.
set -euo pipefail
build=${1:-build}
home="$build/demo/home"
mkdir -p "$home"
export CORVANEL_HOME="$(cd "$home" && pwd)"
exec "$build/corvanel"
