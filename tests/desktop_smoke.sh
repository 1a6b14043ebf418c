#!/usr/bin/env bash
# Starts the real program on a virtual X server and checks what a user sees:
# the title, the fixed 300 x 100 size, the icon at every size, and the About
# box opened by a click and closed by Return.
#   desktop_smoke.sh PATH/TO/quarnelAdjuster
# Needs xvfb-run, xdotool and xprop.
set -euo pipefail
program=$1
. "$(dirname "$0")/../tools/x11-session.sh"
under_xvfb "$0" "$@"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=$(wait_for_window QuarnelAdjuster)
[ -n "$window" ] || fail "no window titled QuarnelAdjuster appeared"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: 300 by 100" <<<"$hints" || fail "minimum size: $hints"
grep -q "maximum size: 300 by 100" <<<"$hints" || fail "maximum size: $hints"
geometry=$(xdotool getwindowgeometry "$window")
grep -q "Geometry: 300x100" <<<"$geometry" || fail "geometry: $geometry"

# The application-wide icon, at every size the ICO holds. (Without -len,
# xprop reports a property this large as not found.)
icons=$(xprop -id "$window" -len 1000000 _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u)
for size in 16 24 32 48 256; do
    grep -q "Icon ($size x $size)" <<<"$icons" || fail "no ${size}px icon; the window has: $icons"
done

# About opens with a click and closes with Return; the window stays.
problem=$(open_and_close_about "$window") || fail "$problem"
kill -0 $pid || fail "the program ended early"
echo "window, icon sizes and About box as expected"
