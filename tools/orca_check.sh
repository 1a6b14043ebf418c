#!/usr/bin/env bash
# A hand check of the window with the Orca screen reader, on a virtual X
# server: picks LOG, then starts Orca, presses KEYS one after another (as
# xdotool names them, a few seconds apart) and prints what Orca spoke, from
# its debug log (speech and braille themselves are off).
#   tools/orca_check.sh BUILD_DIR LOG [KEYS...]
# For example, with an earlier copy beside the log: ... LOG alt+y Return
# The log is picked before Orca starts: Orca 43's handling of the typed
# path stalls against Qt 5's keyboard events. Installs Orca if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
all=("$@")
program=$1/src/app/quarnelAdjuster
log=$2
shift 2
[ -x "$program" ] || { echo "build the program first ($program)" >&2; exit 1; }
bash tools/install-missing.sh orca at-spi2-core dbus-x11 xvfb xauth xdotool

. tools/x11-session.sh
under_xvfb "$0" "${all[@]}"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
eval "$(dbus-launch --sh-syntax)"
debug=$(mktemp)
pids=()
trap 'kill "${pids[@]}" "$DBUS_SESSION_BUS_PID" 2>/dev/null || true; rm -f "$debug"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately & pids+=($!)
sleep 2
"$program" --no-line-messages & pids+=($!)
window=$(wait_for_window QuarnelAdjuster)
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
sleep 1
choose_log "$window" "$log"
orca --replace --disable speech --disable braille --debug-file="$debug" > /dev/null 2>&1 & orca=$!
pids+=($orca)
sleep 15
for key in "$@"; do
    xdotool key "$key"
    sleep 10
done
# Orca writes its debug log in blocks, and loses the last one as it quits:
# moving the focus about gives it more to write.
for _ in 1 2 3 4; do
    xdotool key Tab
    sleep 2
done
orca --quit > /dev/null 2>&1 || true
timeout 30 tail --pid=$orca -f /dev/null || true
grep -a "SPEECH OUTPUT" "$debug" | sed 's/^.*SPEECH OUTPUT: //'
