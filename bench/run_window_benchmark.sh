#!/usr/bin/env bash
# The window on a long log, as its users meet it:
#  1. its run against the batch command's on the same log (about 1.4 GB),
#     with the per-line debug messages off, in alternating rounds;
#  2. the same run with the messages on (to /dev/null), and so the messages'
#     own cost per line;
#  3. the real program on a virtual X server, pinged as a desktop pings its
#     windows (bench/wm_ping.c) all through a run, messages on and off;
#  4. given a Windows build (QUARNEL_WINDOWS_BUILD=build-windows), the
#     Windows program under Wine on a year's log, one reading a minute,
#     pinged the same way, with the messages on and then turned off by a
#     qtlogging.ini, as a Windows user would; and so their cost there.
#   bench/run_window_benchmark.sh [ROUNDS]        (default 3)
# QUARNEL_BENCH_DIR chooses where the logs are written (default: a new
# temporary directory); QUARNEL_WINDOW_LINES the large log's data lines
# (default 38,400,000, about 1.4 GB).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-3}
lines=${QUARNEL_WINDOW_LINES:-38400000}
windows_build=${QUARNEL_WINDOWS_BUILD:-}

bash tools/install-missing.sh cmake make g++ gcc qtbase5-dev qtbase5-dev-tools libbenchmark-dev \
    python3 xvfb xauth xdotool libx11-dev
. tools/x11-session.sh
under_xvfb "$0" "$@"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_BENCHMARKS=ON \
      -DQUARNEL_BUILD_TESTS=OFF > /dev/null
cmake --build build-bench --parallel "$(nproc)" --target quarnel-adjust quarnelAdjuster window_run > /dev/null
adjust=$root/build-bench/src/cli/quarnel-adjust
window_run=$root/build-bench/bench/window_run
program=$root/build-bench/src/app/quarnelAdjuster
pinger=$root/build-bench/wm_ping
cc -O2 -Wall -Wextra -o "$pinger" bench/wm_ping.c -lX11

dir=${QUARNEL_BENCH_DIR:-$(mktemp -d)}
log=$dir/quarnel.txt
[ -f "$log" ] || python3 bench/make_log.py "$lines" "$log"
echo "log: $(stat -c %s "$log") bytes, $lines data lines, in $dir; $(nproc) cores"

. "$root/bench/timing.sh"
quiet() { "$@" > /dev/null; }
off=quarnel.lines.debug=false

# The run's milliseconds, from the click to its status (window_run's first
# figure), with the longest pause of its event loop noted in $1.
window_ms() {
    local pauses=$1 out
    shift
    out=$("$@" 2> /dev/null)
    echo "${out%% *}"
    awk '{ print $2 }' <<<"$out" >> "$pauses"
}

echo
echo "1. the window's run against the batch command's, messages off, median of $rounds alternating rounds:"
: > "$dir/t_batch"; : > "$dir/t_window"; : > "$dir/p_window"
for _ in $(seq "$rounds"); do
    elapsed quiet "$adjust" --force "$log" >> "$dir/t_batch"
    window_ms "$dir/p_window" env QT_LOGGING_RULES=$off "$window_run" "$log" >> "$dir/t_window"
done
b=$(median "$dir/t_batch"); w=$(median "$dir/t_window")
echo "  quarnel-adjust --force          $(ratio "$b" 1000) ms"
echo "  the window's run                $(ratio "$w" 1) ms (longest pause of its event loop: $(sort -n "$dir/p_window" | tail -n1) ms)"
echo "  window / batch command          $(ratio "$w" "$((b / 1000))") x   (target: at most 1.3)"

echo
echo "2. the window's run with the per-line messages on, to /dev/null:"
: > "$dir/p_on"
on=$(window_ms "$dir/p_on" "$window_run" "$log")
echo "  the window's run                $(ratio "$on" 1) ms (longest pause of its event loop: $(cat "$dir/p_on") ms)"
echo "  the messages' own cost          $(awk -v on="$on" -v off="$w" -v n="$lines" 'BEGIN { printf "%.2f", (on - off) * 1000 / n }') µs a line"

# Picks the log $2 (as typed) in the window $1's file dialog and, from the
# moment the dialog is gone, pings the window until the copy $3 appears;
# prints how long the dialog took to close, the run, and the pings.
pinged_run() {
    local window=$1 typed=$2 copy=$3 start closed result
    choose_log "$window" "$typed" || { echo "no file dialog" >&2; return 1; }
    start=$(date +%s%N)
    wait_until_gone "Select file to adjust"
    closed=$(date +%s%N)
    result=$("$pinger" "$window" 3600 "$copy")
    echo "the dialog closed in $(((closed - start) / 1000000)) ms, the run took" \
         "$((($(date +%s%N) - closed) / 1000000)) ms; $result"
}

echo
echo "3. the real program on a virtual X server, pinged every 100 ms through a whole run:"
copy=${log%.txt}_adjusted.txt
for rules in "quarnel.lines.debug=true" "$off"; do
    rm -f "$copy"
    QT_QPA_PLATFORM=xcb QT_LOGGING_RULES=$rules "$program" 2> /dev/null & pid=$!
    window=$(wait_for_window QuarnelAdjuster)
    sleep 0.5
    echo "  $rules: $(pinged_run "$window" "$log" "$copy")   (target: longest at most 500 ms)"
    sleep 1
    kill $pid; wait $pid 2> /dev/null || true
done

[ -n "$windows_build" ] || exit 0
echo
echo "4. the Windows program under Wine, a year's log (525,600 readings), pinged every 100 ms:"
. tools/wine-env.sh
year=$dir/year/quarnel.txt
mkdir -p "$dir/year"
[ -f "$year" ] || python3 bench/make_log.py 525600 "$year"
# Where Windows programs find the user's qtlogging.ini: %LOCALAPPDATA%\QtProject.
appdata=$(wine cmd /c echo %LOCALAPPDATA% 2> /dev/null | tr -d '\r')
ini=$(winepath -u "$appdata" 2> /dev/null)/QtProject/qtlogging.ini
rm -f "$ini"
for state in on off; do
    if [ "$state" = off ]; then
        mkdir -p "$(dirname "$ini")"
        printf '[Rules]\nquarnel.lines.debug=false\n' > "$ini"
    fi
    rm -f "$dir/year/quarnel_adjusted.txt"
    wineserver -k 2> /dev/null || true
    # As shipped: none of the tests' settings, so that Qt sends its messages
    # to the debugger's channel as it does on Windows.
    wine "$root/$windows_build/src/app/quarnelAdjuster.exe" 2> /dev/null &
    disown # ended by wineserver -k below, without a word from the shell
    window=$(wait_for_window QuarnelAdjuster)
    sleep 1
    result=$(pinged_run "$window" "Z:${year//\//\\}" "$dir/year/quarnel_adjusted.txt")
    echo "  messages $state: $result   (target: longest at most 500 ms)"
    took=${result#*the run took }
    took=${took%% ms*}
    [ "$state" = on ] && took_on=$took || took_off=$took
    sleep 1
    wineserver -k 2> /dev/null || true
done
rm -f "$ini"
echo "  the messages' own cost under Wine: $(awk -v on="$took_on" -v off="$took_off" 'BEGIN { printf "%.1f", (on - off) * 1000 / 525600 }') µs a line"
