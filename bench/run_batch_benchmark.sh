#!/usr/bin/env bash
# Times the batch command on many small logs, as a lab adjusts them, against
# the least a durable copy of each file must do (bench/durable_copy.c: read,
# write a temporary file beside it, fdatasync, rename), the same without
# fdatasync, and mawk applying the same rules to every log in one process;
# in alternating rounds, on a RAM disk and on disk, with medians and ratios;
# then peak memory with many logs and with few.
#   bench/run_batch_benchmark.sh [ROUNDS]        (default 5)
# QUARNEL_BENCH_DIR chooses the on-disk folder (default: a new temporary
# directory); QUARNEL_BENCH_LOGS and QUARNEL_BENCH_DISK_LOGS the number of
# logs on the RAM disk and on disk (default 5000 and 2000),
# QUARNEL_BENCH_LOG_LINES their data lines (default 1000).
#
# Windows mode: the Windows build (made by tools/bootstrap.sh windows) under
# Wine, on disk, against bench/windows_copy_floor.c, the least a Windows
# program does for a durable copy (read, write a temporary file,
# FlushFileBuffers, MoveFileEx): one large log (QUARNEL_BENCH_WINDOWS_LINES
# data lines, default 7,680,000, about 280 MB) and 2000 small ones.
#   bench/run_batch_benchmark.sh --windows BUILD_DIR [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
windows_build=
if [ "${1:-}" = --windows ]; then
    windows_build=$(cd "$2" && pwd)
    shift 2
fi
rounds=${1:-5}
logs=${QUARNEL_BENCH_LOGS:-5000}
disk_logs=${QUARNEL_BENCH_DISK_LOGS:-2000}
log_lines=${QUARNEL_BENCH_LOG_LINES:-1000}

bash tools/install-missing.sh cmake make g++ gcc qtbase5-dev qtbase5-dev-tools mawk time python3

cmake -S . -B build-batch-bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF > /dev/null
cmake --build build-batch-bench --parallel "$(nproc)" --target quarnel-adjust > /dev/null
adjust=$root/build-batch-bench/src/cli/quarnel-adjust
copier=$root/build-batch-bench/durable_copy
cc -O2 -Wall -Wextra -o "$copier" bench/durable_copy.c
awkprog=$root/bench/adjust_many.awk

disk=${QUARNEL_BENCH_DIR:-$(mktemp -d)}
if [ -n "$windows_build" ]; then
    exec bash bench/windows_batch_benchmark.sh "$windows_build" "$disk" "$rounds" "$adjust"
fi
ram=$(mktemp -d /dev/shm/quarnel-batch-XXXXXX)
trap 'rm -rf "$ram"' EXIT

. "$root/bench/timing.sh"

quiet() { "$@" > /dev/null; }

# Each contender starts from logs without copies; removing them is not timed.
clear_copies() { find "$1" -name 'quarnel_adjusted.txt' -delete; }

# One timed run of contender $1 in the batch folder $2, its time added to
# the folder's list for it.
contend() {
    local files=("$2"/*/quarnel.txt)
    clear_copies "$2"
    case $1 in
    adjust) elapsed quiet "$adjust" "${files[@]}" ;;
    serial) elapsed quiet "$adjust" -j 1 "${files[@]}" ;;
    durable) elapsed "$copier" "${files[@]}" ;;
    atomic) elapsed "$copier" --no-sync "${files[@]}" ;;
    mawk) elapsed mawk -f "$awkprog" "${files[@]}" ;;
    esac >> "$2/t_$1"
}

# Alternating rounds in the batch folder $1. Each round starts with the next
# contender: what a run leaves behind (memory to give back, the processors'
# caches) weighs on the run after it, which is then not always the same.
compare() {
    local where=$1 contenders=(adjust serial durable atomic mawk) round i
    for i in "${contenders[@]}"; do : > "$where/t_$i"; done
    for round in $(seq 0 $((rounds - 1))); do
        for i in 0 1 2 3 4; do
            contend "${contenders[$(((round + i) % 5))]}" "$where"
        done
    done
    local a s d n m
    a=$(median "$where/t_adjust"); s=$(median "$where/t_serial"); d=$(median "$where/t_durable")
    n=$(median "$where/t_atomic"); m=$(median "$where/t_mawk")
    echo "  quarnel-adjust (default jobs)      $(ratio "$a" 1000) ms"
    echo "  quarnel-adjust -j 1                $(ratio "$s" 1000) ms"
    echo "  durable copy loop                  $(ratio "$d" 1000) ms"
    echo "  copy loop without fdatasync        $(ratio "$n" 1000) ms"
    echo "  mawk -f adjust_many.awk            $(ratio "$m" 1000) ms"
    echo "  quarnel-adjust / durable copy      $(ratio "$a" "$d") x   (target: $2)"
    echo "  quarnel-adjust -j 1 / durable copy $(ratio "$s" "$d") x"
    echo "  quarnel-adjust / copy without sync $(ratio "$a" "$n") x"
    echo "  mawk / quarnel-adjust              $(ratio "$m" "$a") x"
}

# Two sets of logs: the recorder's own (one-decimal readings that drift
# slowly, so that most are met before), and readings as a lab's stations
# give them (a third with two decimals, one in three nan, few alike).
python3 bench/make_logs.py "$logs" "$log_lines" "$ram/batch"
python3 bench/make_logs.py "$disk_logs" "$log_lines" "$disk/batch"
python3 bench/make_logs.py --lab "$logs" "$log_lines" "$ram/lab"
python3 bench/make_logs.py --lab "$disk_logs" "$log_lines" "$disk/lab"
# The logs just written on disk are on their way there: the system's
# writeback would take a processor from whichever contender runs meanwhile,
# and from one using every core the most.
sync
echo "$logs logs of $log_lines data lines on the RAM disk ($(du -sh "$ram/batch" | cut -f1) in all), $disk_logs on disk; $(nproc) cores"

# The copies are the same whichever way they are made.
"$adjust" "$ram"/batch/*/quarnel.txt > /dev/null
mawk -f "$awkprog" "$ram"/batch/00000/quarnel.txt
mkdir -p "$ram/check"
cp "$ram/batch/00000/quarnel_adjusted.txt" "$ram/check/mawk.txt"
"$adjust" -f "$ram/batch/00000/quarnel.txt" > /dev/null
if cmp -s "$ram/check/mawk.txt" "$ram/batch/00000/quarnel_adjusted.txt"; then
    echo "quarnel-adjust and mawk write identical copies"
else
    echo "WARNING: quarnel-adjust and mawk copies differ"
fi

for set in batch lab; do
    name="the recorder's own logs"
    [ "$set" = lab ] && name="logs as a lab's stations give them"
    echo
    echo "$name, on a RAM disk ($ram), $logs logs, median wall time over $rounds alternating rounds:"
    compare "$ram/$set" "at most 1.0"
    echo
    echo "$name, on disk ($disk), $disk_logs logs, median wall time over $rounds alternating rounds:"
    compare "$disk/$set" "at most 0.5"
done

# Peak memory: with many logs no more than with few, but for each worker.
peak() {
    : > "$ram/peaks"
    for _ in 1 2 3; do
        /usr/bin/time -f %M -a -o "$ram/peaks" "$adjust" -f "$@" > /dev/null
    done
    median "$ram/peaks"
}
all=("$ram"/batch/*/quarnel.txt)
many=$(peak "${all[@]}"); few=$(peak "${all[@]:0:50}")
echo
echo "peak resident memory: $many KiB with ${#all[@]} logs, $few KiB with 50 (difference $((many - few)) KiB)"
