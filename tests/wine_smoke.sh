#!/usr/bin/env bash
# Starts the real quarnelAdjuster.exe under Wine on a virtual X server and
# does what a Windows user would: the window titled QuarnelAdjuster at 300 by
# 100, the About box opened by a click and closed by Return, and one
# adjustment through the real (Wine's native) file dialog, which writes the
# copy with CR LF line endings and shows the green status.
#   wine_smoke.sh PATH/TO/quarnelAdjuster.exe FIXTURES_DIR
# Needs wine, xvfb-run, xdotool and ImageMagick.
set -euo pipefail
program=$1
fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/x11-session.sh"
under_xvfb "$0" "$@"
export WINEQT_QPA_PLATFORM=windows # the real window system, not offscreen
. "$here/../tools/wine-env.sh"
# A Wine session of its own, on this X server: one that an earlier test
# started may still be there, bound to no display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
# A log whose every reading is corrected, for the success colour.
cp "$fixtures/station.txt" "$work/quarnel.txt"
"$here/../tools/wine-run.sh" "$program" 2>/dev/null & pid=$!
trap 'kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

window=$(wait_for_window QuarnelAdjuster)
[ -n "$window" ] || fail "no window titled QuarnelAdjuster appeared"
geometry=$(xdotool getwindowgeometry "$window")
grep -q "Geometry: 300x100" <<<"$geometry" || fail "geometry: $geometry"
sleep 1

# About opens with a click and closes with Return.
problem=$(open_and_close_about "$window") || fail "$problem"

# Select file to correct, then the log's path typed into Wine's file dialog.
adjust_under_wine "$window" "$work/quarnel.txt" "$work/quarnel_adjusted.txt" \
    || fail "no file dialog titled 'Select file to adjust'"
expected=$(sed 's/$/\r/' "$fixtures/station_expected.txt" | od -An -tx1 -v)
actual=$(od -An -tx1 -v "$work/quarnel_adjusted.txt" 2>/dev/null) || fail "no copy was written"
[ "$actual" = "$expected" ] || fail "the copy is not the expected one with CR LF line endings"

# The status line in the success colour, rgb(122, 184, 0).
import -window "$window" "$work/window.png"
colours=$(convert "$work/window.png" -format %c histogram:info:-)
[[ $colours == *"(122,184,0)"* ]] || fail "no green status in the window"
kill -0 $pid || fail "the program ended early"
echo "window, About box and an adjustment with CR LF and the green status, under Wine"
