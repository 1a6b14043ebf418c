#!/usr/bin/env bash
# The batch benchmark's Windows mode (bench/run_batch_benchmark.sh --windows):
# quarnel-adjust.exe under Wine against the Windows copy floor program, on
# one large log and on many small ones, in alternating rounds, on disk.
#   bench/windows_batch_benchmark.sh WINDOWS_BUILD DIR ROUNDS LINUX_QUARNEL_ADJUST
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 dir=$2 rounds=$3 linux_adjust=$4
lines=${QUARNEL_BENCH_WINDOWS_LINES:-7680000}
logs=${QUARNEL_BENCH_DISK_LOGS:-2000}
log_lines=${QUARNEL_BENCH_LOG_LINES:-1000}
. bench/timing.sh
. tools/wine-env.sh

bash tools/install-missing.sh gcc-mingw-w64-x86-64-posix wine wine64
floor=$dir/windows_copy_floor.exe
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -municode -o "$floor" bench/windows_copy_floor.c
adjust=$build/src/cli/quarnel-adjust.exe
# One Wine server for all the rounds, so that none of them pays for its start.
wineserver -p 2> /dev/null || true # or one that runs already
trap 'wineserver -k 2> /dev/null || true' EXIT
run() { wine "$@" > /dev/null 2>&1; }
windows() { winepath -w "$1" 2> /dev/null; }
run "$floor" # the first start of Wine is slow: not timed

mkdir -p "$dir/large"
large=$dir/large/quarnel.txt
[ -f "$large" ] || python3 bench/make_log.py "$lines" "$large"
echo "one log of $(stat -c %s "$large") bytes, on disk ($dir), median wall time over $rounds alternating rounds:"
: > "$dir/w_adjust"; : > "$dir/w_floor"
for _ in $(seq "$rounds"); do
    elapsed run "$adjust" --force "$(windows "$large")" >> "$dir/w_adjust"
    elapsed run "$floor" "$(windows "$large")" >> "$dir/w_floor"
done
# The copy is the Linux program's, with CR LF line endings.
run "$adjust" --force "$(windows "$large")"
cp "$dir/large/quarnel_adjusted.txt" "$dir/large/windows.txt"
"$linux_adjust" --force "$large" > /dev/null
if sed 's/$/\r/' "$dir/large/quarnel_adjusted.txt" | cmp -s - "$dir/large/windows.txt"; then
    echo "  quarnel-adjust.exe writes the Linux copy byte for byte, with CR LF"
else
    echo "  WARNING: quarnel-adjust.exe's copy differs from the Linux copy with CR LF"
fi
rm -f "$dir/large/windows.txt"
a=$(median "$dir/w_adjust"); f=$(median "$dir/w_floor")
echo "  quarnel-adjust.exe --force      $(ratio "$a" 1000) ms"
echo "  windows_copy_floor.exe          $(ratio "$f" 1000) ms"
echo "  quarnel-adjust.exe / floor      $(ratio "$a" "$f") x   (target: at most 1.5)"

[ -d "$dir/small" ] || python3 bench/make_logs.py "$logs" "$log_lines" "$dir/small"
pattern="$(windows "$dir/small")\\*\\quarnel.txt"
clear_copies() { find "$dir/small" -name 'quarnel_adjusted.txt' -delete; }
echo
echo "$logs logs of $log_lines data lines, on disk, median wall time over $rounds alternating rounds:"
: > "$dir/s_adjust"; : > "$dir/s_floor"
for _ in $(seq "$rounds"); do
    clear_copies; elapsed run "$adjust" "$pattern" >> "$dir/s_adjust"
    clear_copies; elapsed run "$floor" "$pattern" >> "$dir/s_floor"
done
a=$(median "$dir/s_adjust"); f=$(median "$dir/s_floor")
echo "  quarnel-adjust.exe (default jobs)  $(ratio "$a" 1000) ms"
echo "  windows_copy_floor.exe, a loop     $(ratio "$f" 1000) ms"
echo "  quarnel-adjust.exe / floor loop    $(ratio "$a" "$f") x   (target: at most 1.5)"
