#!/usr/bin/env bash
# Measures a capture on the test display in the two layouts that matter and
# prints one table: median (min-max) over the repetitions after a warm-up.
#
#   bench/capture-bench.sh BUILD_DIR [REPETITIONS]
#
# A: one 5120x2880 monitor.  B: two 2560x1440 monitors side by side.
set -euo pipefail

die() {
    printf 'capture-bench: %s\n' "$*" >&2
    exit 1
}

(($# >= 1)) || die "usage: $0 BUILD_DIR [REPETITIONS]"
bench=$1/bench/capture_bench
repetitions=${2:-7}
[[ -x $bench ]] || die "no $bench: build the capture_bench target first"
[[ $repetitions =~ ^[1-9][0-9]*$ ]] || die "REPETITIONS must be a positive number"
display=$(cd "$(dirname "$0")/.." && pwd)/scripts/test-display.sh

# Runs the bench on a fresh display: SIZE, then MONITORS as test-display.sh takes them.
run() {
    STILLMARK_DISPLAY_SIZE=$1 STILLMARK_MONITORS=$2 \
        "$display" "$bench" --repetitions "$repetitions" ||
        die "the bench failed on $1"
}

a=$(run 5120x2880 '')
b=$(run 5120x1440 'LEFT=2560/677x1440/381+0+0 RIGHT=2560/677x1440/381+2560+0')

printf '%s\n' "$a" | grep -v '^= ' | sed 's/^/A: /'
printf '%s\n' "$b" | grep -v '^= ' | sed 's/^/B: /'
echo

# Rows in A's order, joined with B's by key; the targets apply to A.
awk -F'|' '
    function cell(median, low, high) {
        return median == "" ? "-" : sprintf("%s (%s-%s)", median, low, high)
    }
    BEGIN {
        target["open"] = 100; target["enter"] = 100; target["mem_peak_open"] = 120
        target["mem_peak_enter"] = 120; target["enter_full_marks"] = 300
        target["mem_peak_open_marks"] = 120; target["mem_peak_enter_marks"] = 120
    }
    FNR == 1 { file++ }
    !/^= / { next }
    {
        key = substr($1, 3)
        if (file == 1) { order[++rows] = key; label[key] = $2 }
        value[file, key] = cell($3, $4, $5)
        median[file, key] = $3
    }
    END {
        format = "%-52s %-22s %-22s %s\n"
        printf format, "", "A: 1 x 5120x2880", "B: 2 x 2560x1440", "target (A)"
        for (i = 1; i <= rows; i++) {
            key = order[i]
            goal = ""
            if (key in target)
                goal = sprintf("< %d: %s", target[key],
                               median[1, key] + 0 < target[key] ? "met" : "NOT met")
            value2 = (2, key) in value ? value[2, key] : "-"
            printf format, label[key], value[1, key], value2, goal
        }
    }
' <(printf '%s\n' "$a") <(printf '%s\n' "$b")
