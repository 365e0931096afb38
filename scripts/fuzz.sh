#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and UBSan) into their own
# build folder and runs each one for SECONDS (300 by default) over a copy of its seeds,
# fuzz/corpus/NAME: the committed seeds are never written to. A crash, a leak, undefined
# behaviour, a slow input or too much memory fails the run; the input that caused it is kept
# and its path printed.
#   scripts/fuzz.sh [SECONDS] [NAME...]
# Environment: STILLMARK_FUZZ_BUILD, the build folder (build-fuzz in the checkout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
build=${STILLMARK_FUZZ_BUILD:-"$root/build-fuzz"}

if ! command -v clang++ >/dev/null || [[ ! -f $(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a) ]]; then
    # shellcheck source=scripts/apt.sh
    . "$root/scripts/apt.sh"
    echo "Instalando clang e libFuzzer" >&2
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTILLMARK_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >&2

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

failed=0
while read -r name binary max_len dict; do
    [[ $# -eq 0 || " $* " == *" $name "* ]] || continue
    work="$build/fuzz-runs/$name"
    mkdir -p "$work/corpus" "$work/findings"
    # What earlier runs found stays in the copy; the seeds are added to it again.
    [[ -d $root/fuzz/corpus/$name ]] && cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
    options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$work/findings/")
    [[ -n ${dict:-} ]] && options+=(-dict="$dict")
    echo "$name: ${seconds}s" >&2
    if "$binary" "${options[@]}" "$work/corpus" >"$work/log" 2>&1; then
        # The last status line: executions, coverage, corpus, executions per second.
        grep -E '^#[0-9]+' "$work/log" | tail -n 1 >&2
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/log" >&2
    else
        failed=1
        grep -E -A30 '^==[0-9]+==|runtime error|Fuzz: ' "$work/log" | head -n 40 >&2
        finding=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log" | tail -n 1)
        echo "$name: achado em ${finding:-(sem arquivo; veja o registro)}; registro em $work/log" >&2
    fi
done <"$build/fuzz-targets.txt"

if [[ $failed -ne 0 ]]; then
    echo "fuzz: há achados" >&2
    exit 1
fi
echo "fuzz: nenhum achado"
