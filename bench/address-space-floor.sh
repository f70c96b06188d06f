#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The least address-space limit (ulimit -v) under which the program shows its dialog on
# a 1 MP picture, beside the least under which a plain Qt window of the dialog's size
# holding a button and a label starts, each found by bisection to 1 MiB; then what the
# program says 1 MiB under its own floor and far under it. Measures, never fails on a
# miss.
#
#   bench/address-space-floor.sh [BUILD_DIR]   (default: build/, configured as scripts/build does)
#
# The program runs on the X display in $DISPLAY, or on a private Xvfb started here.
# Thread stacks and malloc arenas are left as a desktop leaves them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vorlix vorlix_ok_job empty_window_job make_picture >/dev/null

. "$top/bench/scratch-display.sh"
# The dialog is found by its window's title, on a real display.
[ -n "${DISPLAY:-}" ] || { echo "needs an X display or Xvfb" >&2; exit 1; }

"$build/bench/make_picture" 1155 866 "$work/original.jpg"
# The dialog's own size, as the OK job reports it.
cp "$work/original.jpg" "$work/sizing.jpg"
read -r _ _ _ _ _ _ _ width height < <("$build/bench/vorlix_ok_job" "$work/sizing.jpg" 0)

# window_starts KIB: whether the plain window reaches its first paint under the limit.
window_starts() {
    (ulimit -v "$1" && exec timeout 20 "$build/bench/empty_window_job" "$width" "$height") >/dev/null 2>&1
}

# dialog_shows KIB: whether the program shows its dialog on the picture under the
# limit; its standard error is left in $work/said. The dialog, once seen, is closed
# by ending the program: the picture is never saved. The window must match both the
# program and the title: xdotool takes any one condition by default, and the box that
# reports a failed read is the program's window too.
dialog_shows() {
    cp "$work/original.jpg" "$work/picture.jpg"
    (ulimit -v "$1" && exec "$build/app/vorlix" "$work/picture.jpg") >/dev/null 2>"$work/said" &
    local program=$! shown=1
    for _ in $(seq 200); do
        if xdotool search --all --onlyvisible --pid "$program" --name '^Vorlix\.\.\.$' >/dev/null 2>&1; then
            shown=0
            break
        fi
        kill -0 "$program" 2>/dev/null || break
        sleep 0.05
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    return $shown
}

# floor TEST: the least limit in KiB, to 1 MiB, under which TEST passes.
floor() {
    local low=$((16 * 1024)) high=$((2048 * 1024))
    "$1" "$high" || { echo "passes under no limit up to $high KiB" >&2; exit 1; }
    while [ $((high - low)) -gt 1024 ]; do
        local middle=$(((low + high) / 2))
        if "$1" "$middle"; then high=$middle; else low=$middle; fi
    done
    echo "$high"
}

window=$(floor window_starts)
dialog=$(floor dialog_shows)
dialog_shows $((dialog - 1024)) || true
just_under=$(grep -v '^QStandardPaths' "$work/said" | head -n1)
dialog_shows $((window - 8 * 1024)) || true
far_under=$(grep -v '^QStandardPaths' "$work/said" | head -n1)

awk -v w="$window" -v d="$dialog" 'BEGIN {
    printf "least address space (ulimit -v), to 1 MiB, on %d cores\n", '"$(nproc)"'
    printf "  plain Qt window with a button and a label: %6.0f MiB\n", w / 1024
    printf "  the dialog showing a 1 MP JPEG:            %6.0f MiB  (%+.0f MiB; target <= +15 MiB: %s)\n",
        d / 1024, (d - w) / 1024, d - w <= 15 * 1024 ? "pass" : "MISS"
}'
echo "  1 MiB under the dialog's floor it says: ${just_under:-(nothing)}"
echo "  8 MiB under the window's floor it says: ${far_under:-(nothing)}"
