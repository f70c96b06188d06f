#!/usr/bin/env bash
# Times the whole OK job on a 4000 x 3000 photo-like picture (BMP, PNG, JPEG) side by
# side with a plain Qt load-twice-and-save and with GraphicsMagick's and ImageMagick's
# swirls of the same files, in alternation, and prints the medians and the targets.
#
#   bench/compare.sh [BUILD_DIR]      (default: build/, configured as scripts/build does)
#   RUNS=7 bench/compare.sh           (runs of each command; default 5)
#
# The OK job runs the real dialog (vorlix_ok_job presses OK itself) on the X display
# in $DISPLAY, or on a private Xvfb started here, or offscreen when there is neither.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-5}
twist=90

install_missing() {
    local missing=()
    for package in graphicsmagick imagemagick time; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}
install_missing

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vorlix_ok_job plain_qt_job make_picture vorlix_bench >/dev/null

# ImageMagick 6's own name on Debian, so no other program called convert stands in.
imagemagick=$(command -v convert-im6.q16 || command -v convert)
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] && export DISPLAY=":$(head -n1 "$work/display")"
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

formats=(bmp png jpg)
for format in "${formats[@]}"; do
    "$build/bench/make_picture" 4000 3000 "$work/original.$format"
done

# measure TOOL FORMAT COMMAND...: one line "TOOL FORMAT wall cpu peak-KiB" into results.
measure() {
    local tool=$1 format=$2
    shift 2
    /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$@" >/dev/null 2>"$work/stderr" \
        || { echo "$tool on $format failed:" >&2; cat "$work/stderr" >&2; exit 1; }
    read -r wall user sys peak <"$work/time"
    echo "$tool $format $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $peak" >>"$work/results"
}

for run in $(seq "$runs"); do
    echo "run $run of $runs" >&2
    for format in "${formats[@]}"; do
        in=$work/original.$format
        cp "$in" "$work/job.$format"
        measure vorlix "$format" "$build/bench/vorlix_ok_job" "$work/job.$format" "$twist"
        measure plain-qt "$format" "$build/bench/plain_qt_job" "$in" "$work/plain.$format"
        measure gm "$format" gm convert "$in" -swirl "$twist" "$work/gm.$format"
        measure imagemagick "$format" "$imagemagick" "$in" -swirl "$twist" "$work/im.$format"
    done
done

# The ring walk alone, from the benchmark program: the literal swirl on one core, the
# production walk on one core and on every core.
"$build/bench/vorlix_bench" --benchmark_filter='(LiteralWalk|ProductionWalk)/width:4000/' \
    --benchmark_color=false 2>/dev/null >"$work/walk.txt"

awk -v runs="$runs" -v cores="$(nproc)" -v platform="${QT_QPA_PLATFORM:-xcb on $DISPLAY}" '
function median(list,    n, values, i, j, t) {
    n = split(list, values, " ")
    for (i = 1; i <= n; ++i)
        for (j = i + 1; j <= n; ++j)
            if (values[j] + 0 < values[i] + 0) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
function target(name, value, limit, atLeast) {
    printf "  %-58s %6.2f  %s %4.2f  %s\n", name, value, atLeast ? ">=" : "<=", limit,
        (atLeast ? value >= limit : value <= limit) ? "pass" : "MISS"
}
FILENAME ~ /results$/ {
    key = $1 " " $2
    wall[key] = wall[key] " " $3; cpu[key] = cpu[key] " " $4; peak[key] = peak[key] " " $5
    tools[$1] = 1; next
}
FILENAME ~ /walk.txt$/ && $1 ~ /Walk\// && $3 == "ms" {
    split($1, part, "/")
    ms = $2
    if (part[1] == "LiteralWalk") literal = ms
    else if ($1 ~ /threads:1\//) serial = ms
    else parallel = ms
}
END {
    printf "nproc %d, %d runs each, medians; the dialog on %s\n\n", cores, runs, platform
    printf "%-12s %-6s %9s %9s %10s\n", "program", "format", "wall s", "cpu s", "peak MiB"
    split("vorlix plain-qt gm imagemagick", order, " ")
    split("bmp png jpg", formats, " ")
    for (f = 1; f <= 3; ++f)
        for (t = 1; t <= 4; ++t) {
            key = order[t] " " formats[f]
            mw[key] = median(wall[key]); mc[key] = median(cpu[key]); mp[key] = median(peak[key]) / 1024
            printf "%-12s %-6s %9.3f %9.3f %10.1f\n", order[t], formats[f], mw[key], mc[key], mp[key]
        }
    printf "\nring walk 4000 x 3000, value 90: literal %.0f ms (one core); production %.0f ms on one core (%.1f x), %.0f ms on all cores (%.1f x)\n",
        literal, serial, literal / serial, parallel, literal / parallel
    printf "\ntargets\n"
    target("1. OK job BMP wall / GraphicsMagick wall", mw["vorlix bmp"] / mw["gm bmp"], 1.0, 0)
    target("1. OK job BMP cpu / GraphicsMagick cpu", mc["vorlix bmp"] / mc["gm bmp"], 0.3, 0)
    target("2. OK job BMP wall / plain Qt wall", mw["vorlix bmp"] / mw["plain-qt bmp"], 1.3, 0)
    target("3. ring walk: literal (one core) / production (all cores)", literal / parallel, 5, 1)
    target("4. OK job BMP peak / GraphicsMagick peak", mp["vorlix bmp"] / mp["gm bmp"], 1.0, 0)
    target("5. OK job PNG wall / plain Qt wall", mw["vorlix png"] / mw["plain-qt png"], 1.3, 0)
    target("5. OK job JPEG wall / plain Qt wall", mw["vorlix jpg"] / mw["plain-qt jpg"], 1.3, 0)
}' "$work/results" "$work/walk.txt"
