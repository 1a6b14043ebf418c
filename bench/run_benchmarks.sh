#!/usr/bin/env bash
# Times quarnel-adjust on a realistic 2-million-line condition log against
# what a user would do instead (mawk with bench/adjust.awk) and against a
# plain copy (cat), in alternating rounds of one run, and reports medians and
# ratios; then peak memory on a 70 MB and a 7 MB log, the per-line and window
# benchmarks, and a wide check of the fast number path.
#   bench/run_benchmarks.sh [ROUNDS]        (default 11)
# QUARNEL_BENCH_DIR chooses where the logs are written (default: a new
# temporary directory); QUARNEL_BENCH_LINES the reference size.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-11}
lines=${QUARNEL_BENCH_LINES:-2000000}

bash tools/install-missing.sh cmake make g++ qtbase5-dev qtbase5-dev-tools \
    mawk time python3 libbenchmark-dev

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_BENCHMARKS=ON \
      -DQUARNEL_BUILD_TESTS=OFF > /dev/null
cmake --build build-bench --parallel "$(nproc)" > /dev/null
adjust=$PWD/build-bench/src/cli/quarnel-adjust
awkprog=$PWD/bench/adjust.awk

dir=${QUARNEL_BENCH_DIR:-$(mktemp -d)}
mkdir -p "$dir/small"
[ -f "$dir/quarnel.txt" ] || python3 bench/make_log.py "$lines" "$dir/quarnel.txt"
[ -f "$dir/small/quarnel.txt" ] || python3 bench/make_log.py $((lines / 10)) "$dir/small/quarnel.txt"
cd "$dir"
echo "reference log: $(wc -l < quarnel.txt) lines, $(stat -c %s quarnel.txt) bytes, in $dir"

"$adjust" --force quarnel.txt > /dev/null
mawk -f "$awkprog" quarnel.txt > awk_adjusted.txt
if cmp -s quarnel_adjusted.txt awk_adjusted.txt; then
    echo "quarnel-adjust and mawk write identical copies"
else
    echo "WARNING: quarnel-adjust and mawk copies differ"
fi

. "$root/bench/timing.sh"
run_adjust() { "$adjust" --force quarnel.txt > /dev/null; }
run_mawk() { mawk -f "$awkprog" quarnel.txt > awk_adjusted.txt; }
run_cat() { cat quarnel.txt > cat_copy.txt; }

# Alternating rounds of the three in the current folder; sets $a, $m and $c
# to the medians.
compare_copies() {
    : > times_adjust; : > times_mawk; : > times_cat
    for round in $(seq "$rounds"); do
        elapsed run_adjust >> times_adjust
        elapsed run_mawk >> times_mawk
        elapsed run_cat >> times_cat
    done
    a=$(median times_adjust); m=$(median times_mawk); c=$(median times_cat)
    echo "  quarnel-adjust --force  $(ratio "$a" 1000) ms"
    echo "  mawk -f adjust.awk      $(ratio "$m" 1000) ms"
    echo "  cat (plain copy)        $(ratio "$c" 1000) ms"
    echo "  mawk / quarnel-adjust   $(ratio "$m" "$a") x   (target: $1)"
    echo "  quarnel-adjust / cat    $(ratio "$a" "$c") x   (target: $2)"
}

echo
echo "on disk ($dir), median wall time over $rounds alternating rounds:"
compare_copies "at least 5" "at most 8"
disk_adjust=$a

# On a RAM disk no disk wait hides the work: the copy against cat alone.
ram=$(mktemp -d /dev/shm/quarnel-bench-XXXXXX)
cp quarnel.txt "$ram/"
cd "$ram"
echo
echo "on a RAM disk ($ram), median wall time over $rounds alternating rounds:"
compare_copies "at least 15" "at most 1.5"
cd "$dir"
rm -rf "$ram"
a=$disk_adjust

peak() { # median peak resident memory in KiB of three runs on the log in $1
    : > peaks
    for _ in 1 2 3; do
        /usr/bin/time -f %M -a -o peaks "$adjust" --force "$1" > /dev/null
    done
    median peaks
}
big=$(peak quarnel.txt); small=$(peak small/quarnel.txt)
echo
echo "peak resident memory: $big KiB on $(stat -c %s quarnel.txt) bytes, $small KiB on $(stat -c %s small/quarnel.txt) bytes (difference $((big - small)) KiB; target: within 2048)"

echo
echo "per-line and window benchmarks (the window's debug messages go to /dev/null):"
QUARNEL_BENCH_LOG=$dir/quarnel.txt "$root/build-bench/bench/bench_adjust" 2> /dev/null
echo "  the batch command on the same log, on disk: $(ratio "$a" 1000) ms (median above)"

echo
echo "fast number path against the toolkit:"
"$root/build-bench/bench/equivalence_sweep" 20000000
