# Sourced by the benchmark scripts: timing a command and the figures made of
# the times.

# Whole-process wall time in microseconds.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
# The median of the numbers in file $1, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# $1 / $2, two decimals.
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%8.2f", x / y }'; }
