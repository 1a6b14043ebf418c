#!/usr/bin/env bash
# The Windows program at the display scales its users have (LogPixels 96,
# 120, 144 and 192 in a Wine prefix of its own): the real quarnelAdjuster.exe
# shows a window of 300 by 100 device-independent pixels, that is 375 by 125
# at 125 %, and the window test finds every text fitting its widget. Keeps a
# screenshot of each scale in OUT_DIR (the README's 150 % picture).
#   wine_display_scaling.sh quarnelAdjuster.exe tst_displayscaling.exe OUT_DIR
set -euo pipefail
program=$1
test_program=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/x11-session.sh"
under_xvfb "$0" "$@"
export WINEQT_QPA_PLATFORM=windows
. "$here/../tools/wine-env.sh"
export WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wine_run() { "$here/../tools/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$out"

wine_run wineboot --init > /dev/null 2>&1 || true
wineserver -w
for dpi in 96 120 144 192; do
    wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f > /dev/null 2>&1
    wineserver -w

    wine_run "$program" 2> /dev/null & pid=$!
    window=$(wait_for_window QuarnelAdjuster)
    [ -n "$window" ] || fail "no window at $dpi DPI"
    sleep 1
    geometry=$(xdotool getwindowgeometry "$window")
    want="$((300 * dpi / 96))x$((100 * dpi / 96))"
    [[ $geometry == *"Geometry: $want"* ]] || fail "at $dpi DPI the window is not $want: $geometry"
    import -window "$window" "$out/window-$dpi.png"
    kill $pid 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wait $pid 2>/dev/null || true

    wine_run "$test_program" $dpi > "$out/texts-$dpi.txt" 2>&1 \
        || { cat "$out/texts-$dpi.txt"; fail "texts do not fit at $dpi DPI"; }
    wineserver -k 2>/dev/null || true
    echo "$dpi DPI: window $want, every text fits"
done
