#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Launch to first paint only, the quick form of compare.sh's third target: the real
# dialog on a 1 MP BMP and a 1 MP JPEG alternating with a plain Qt window of the
# dialog's size holding one button and one label. Prints each one's median in
# milliseconds and the dialog's ratios to the window. Measures, never fails on a miss.
#
#   bench/first-paint.sh [BUILD_DIR]      (default: build/, already built)
#   RUNS=31 bench/first-paint.sh          (runs of each program; default 15)
#
# Run it under taskset on cores nothing else uses: the ratios are only fair when the
# three programs take turns on the same cores.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-15}
twist=90

cmake --build "$build" --target vorlix_ok_job empty_window_job make_picture >/dev/null
. "$top/bench/scratch-display.sh"

"$build/bench/make_picture" 1155 866 "$work/original.bmp"
"$build/bench/make_picture" 1155 866 "$work/original.jpg"

# paint CASE COMMAND...: the milliseconds from just before the start to the first paint
# the program reports, as one line "CASE MS" into results; sets width and height from
# the dialog's report.
paint() {
    local case=$1
    shift
    local launched=$EPOCHREALTIME
    "$@" >"$work/stdout" 2>"$work/stderr" || { echo "$case failed:" >&2; cat "$work/stderr" >&2; exit 1; }
    local painted
    read -r _ painted _ <"$work/stdout"
    if [ "$case" != window ]; then
        read -r _ _ _ _ _ _ _ width height <"$work/stdout"
    fi
    awk -v c="$case" -v l="$launched" -v p="$painted" 'BEGIN { printf "%s %.3f\n", c, (p / 1e6 - l) * 1000 }' \
        >>"$work/results"
}

# Once unmeasured, so that the window's size is known and the files are in the cache.
cp "$work/original.bmp" "$work/job.bmp"
paint warm "$build/bench/vorlix_ok_job" "$work/job.bmp" "$twist"
: >"$work/results"
for _ in $(seq "$runs"); do
    for format in bmp jpg; do
        cp "$work/original.$format" "$work/job.$format"
        paint "$format" "$build/bench/vorlix_ok_job" "$work/job.$format" "$twist"
    done
    paint window "$build/bench/empty_window_job" "$width" "$height"
done

# median_of CASE: the median of that case's milliseconds.
median_of() {
    grep "^$1 " "$work/results" | cut -d' ' -f2 | sort -g \
        | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
window=$(median_of window) bmp=$(median_of bmp) jpg=$(median_of jpg)
echo "launch to first paint, medians of $runs runs, window $width x $height:"
awk -v w="$window" -v b="$bmp" -v j="$jpg" 'BEGIN {
    printf "  empty Qt window   %7.1f ms\n", w
    printf "  dialog, BMP 1 MP  %7.1f ms  %.2fx the window\n", b, b / w
    printf "  dialog, JPEG 1 MP %7.1f ms  %.2fx the window\n", j, j / w
}'
