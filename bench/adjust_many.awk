# bench/adjust.awk for many logs in one process, each copy beside its log:
#   mawk -f bench/adjust_many.awk DIR/*/quarnel.txt
BEGIN { FS = "\t"; OFS = "\t" }
FNR == 1 {
    if (out != "")
        close(out)
    out = FILENAME
    sub(/\.txt$/, "_adjusted.txt", out)
    skip = 0
}
skip { next }
{ gsub(/\r/, "") }
FNR == 2 && !/Conditions log/ { print FILENAME ": not a condition log" > "/dev/stderr"; skip = 1; next }
$0 == "" { next }
/monitoring/ || !/^[12]/ || NF < 3 || $2 == "nan" { print > out; next }
$2 !~ /^[ \t]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?[ \t]*$/ { print > out; next }
{
    t = $2 + 0
    p = 2.165e-06 * t * t * t * t - 0.00013912 * t * t * t - 0.00010037 * t * t + 0.089879 * t + 2.8884
    printf "%s\t%.1f\t%s\n", $1, t - p, $3 > out
}
