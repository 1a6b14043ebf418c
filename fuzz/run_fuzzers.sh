#!/usr/bin/env bash
# Runs each fuzzer for a bounded time from the committed seed corpus.
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
# A finding fails the run, with the reproducer printed (hex and base64) and
# kept under BUILD_DIR/fuzz-findings.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
findings=$build/fuzz-findings
mkdir -p "$findings"

failed=0
for name in numbertext linerule adjustmentrun batch; do
    # The corpus grows in a copy; the committed seeds stay as they are.
    corpus=$build/fuzz-corpus/$name
    mkdir -p "$corpus"
    cp -n "$here/corpus/$name"/* "$corpus"/
    echo "== fuzz_$name for ${seconds}s"
    log=$findings/$name.log
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=30 \
            -rss_limit_mb=4096 -artifact_prefix="$findings/$name-" -print_final_stats=1 \
            "$corpus" > "$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" || true
    else
        failed=1
        echo "fuzz_$name found a problem:"
        grep -v -E '^#[0-9]+\s|^INFO:|^\s*$' "$log" | tail -60
        for artifact in "$findings/$name-"*; do
            [ -f "$artifact" ] || continue
            echo "reproducer $artifact:"
            echo "  hex:    $(od -An -tx1 -v "$artifact" | tr -d ' \n')"
            echo "  base64: $(base64 -w0 "$artifact")"
            echo "  rerun:  $build/fuzz/fuzz_$name $artifact"
        done
    fi
done
exit $failed
