# What a user would write instead of the tool: the same line rules in awk.
#   mawk -f bench/adjust.awk quarnel.txt > quarnel_adjusted.txt
BEGIN { FS = "\t"; OFS = "\t" }
{ gsub(/\r/, "") }
NR == 2 && !/Conditions log/ { print "not a condition log" > "/dev/stderr"; exit 1 }
$0 == "" { next }
/monitoring/ || !/^[12]/ || NF < 3 || $2 == "nan" { print; next }
$2 !~ /^[ \t]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?[ \t]*$/ { print; next }
{
    t = $2 + 0
    p = 2.165e-06 * t * t * t * t - 0.00013912 * t * t * t - 0.00010037 * t * t + 0.089879 * t + 2.8884
    printf "%s\t%.1f\t%s\n", $1, t - p, $3
}
