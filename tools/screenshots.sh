#!/usr/bin/env bash
# Takes the README's screenshots: the main window after a successful
# adjustment and the About box, from the real program on a virtual X server;
# given a Windows build too, the Windows program's window under Wine.
#   tools/screenshots.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]   (default: build)
# Needs Xvfb, xdotool and ImageMagick's import (and Wine); writes docs/*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/src/app/quarnelAdjuster
[ -x "$program" ] || { echo "build the program first ($program)" >&2; exit 1; }
windows_program=${2:+$2/src/app/quarnelAdjuster.exe}

. tools/x11-session.sh
under_xvfb "$0" "$@"

# A short path, so that the status line fits the window.
work=/tmp/logs
[ ! -e "$work" ] || { echo "$work is in the way" >&2; exit 1; }
mkdir "$work"
pid=
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
cp tests/fixtures/station.txt "$work/quarnel.txt"

wait_for() { # window name -> window id; stops the script if it never shows
    local id
    id=$(wait_for_window "$1")
    [ -n "$id" ] || { echo "no window named '$1'" >&2; exit 1; }
    echo "$id"
}

HOME=$work "$program" 2> /dev/null & pid=$!
window=$(wait_for QuarnelAdjuster)
sleep 0.5

# Select file to correct (the left button), then type the log's path.
choose_log "$window" "$work/quarnel.txt" || { echo "no file dialog" >&2; exit 1; }
sleep 1
import -window "$window" docs/main-window.png

xdotool mousemove --window "$window" 225 30 click 1
about=$(wait_for About)
sleep 0.5
import -window "$about" docs/about-box.png
echo "wrote docs/main-window.png and docs/about-box.png"
kill $pid

# Several logs given at once, as "Open with" gives them: a clean one, one
# that keeps readings, and a folder; the summary and the list of those that
# need a look.
mkdir "$work/station 2" "$work/station 3" "$work/station 4"
cp tests/fixtures/station.txt "$work/station 2/quarnel.txt"
cp tests/fixtures/quarnel.txt "$work/station 3/quarnel.txt"
mkdir "$work/station 4/quarnel.txt"
HOME=$work "$program" --no-line-messages "$work/station 2/quarnel.txt" "$work/station 3/quarnel.txt" \
    "$work/station 4/quarnel.txt" 2> /dev/null & pid=$!
window=$(wait_for QuarnelAdjuster)
list=$(wait_for Warning)
sleep 1
import -window "$list" docs/problem-list.png
xdotool key Return
sleep 1
import -window "$window" docs/several-logs.png
echo "wrote docs/several-logs.png and docs/problem-list.png"
kill $pid

[ -n "$windows_program" ] || exit 0
# The same adjustment with the Windows program under Wine, through Wine's
# own file dialog, at the display scale $1 (per cent), into the picture $2.
windows_shot() {
    rm -f "$work/quarnel_adjusted.txt"
    wineserver -k 2>/dev/null || true
    WINEQT_QPA_PLATFORM=windows tools/wine-run.sh "$windows_program" 2> /dev/null & pid=$!
    window=$(wait_for QuarnelAdjuster)
    sleep 1
    adjust_under_wine "$window" "$work/quarnel.txt" "$work/quarnel_adjusted.txt" "$1"
    import -window "$window" "$2"
    wineserver -k 2>/dev/null || true
    echo "wrote $2"
}
. tools/wine-env.sh
windows_shot 100 docs/windows-main-window.png

# Again at 150 % (144 DPI), in a Wine prefix of its own so that the tests'
# stays at 100 %.
export WINEPREFIX=$work/wine-150
tools/wine-run.sh wineboot --init > /dev/null 2>&1 || true
tools/wine-run.sh reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1
wineserver -w
windows_shot 150 docs/windows-main-window-150.png
