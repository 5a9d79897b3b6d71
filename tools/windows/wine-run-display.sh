#!/usr/bin/env bash
# Runs a cross-built Windows program that opens windows: under Wine, on a
# virtual X server of its own and with a Wine prefix of its own. Wine's desktop
# process keeps the display it started with, so the programs that run without
# one (tools/windows/wine-run.sh) must not share its server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${ZT_WINE_DISPLAY_PREFIX:=$here/../../build-win/wine-display}"
export WINEPREFIX=$(realpath -m "$ZT_WINE_DISPLAY_PREFIX")
mkdir -p "$WINEPREFIX"
status=0
# -noreset: Wine's processes connect one after another, and a server that
# resets when its last client leaves turns away one that arrives meanwhile.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$here/wine-run.sh" "$@" || status=$?
# The desktop process outlives the program and its display: end it with the server.
wineserver -k 2> /dev/null || true
exit "$status"
