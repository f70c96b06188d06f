#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the whole OK job on a 4000 x 3000 photo-like picture (BMP, PNG, JPEG) side by
# side with GraphicsMagick's and ImageMagick's swirls of the same files, a plain Qt
# load-twice-and-save, and a floor that only reads, copies and writes the file, in
# alternation; then the job at 1 and 48 megapixels (BMP and JPEG), JPEG XL at 12 and
# 48 megapixels against libjxl's own tools decoding and encoding it again, and a plain Qt
# program that only shows one window of the dialog's size holding a button and a
# label, the floor of starting a Qt dialog. Prints the medians, each target of the
# job's speed and memory with its ratio and pass or miss, and the dialog's longest
# stall. Measures, never fails on a miss. (The address-space targets are measured by
# bench/address-space-floor.sh.)
#
#   bench/compare.sh [BUILD_DIR]      (default: build/, configured as scripts/build does)
#   RUNS=7 bench/compare.sh           (runs of each command; default 5)
#   HEIF_48MP=yes bench/compare.sh    (HEIF also at 48 MP, a phone HEIC and an AVIF: a few
#                                      minutes more)
#   PEERS=yes bench/compare.sh        (with GraphicsMagick's and ImageMagick's swirls,
#                                      installed when missing; without them, the default,
#                                      the targets set against them print "not measured")
#
# The OK job runs the real dialog (vorlix_ok_job presses OK itself once the window is
# painted, and prints when that was and how long its thread was ever kept from its
# events) on the X display in $DISPLAY, or on a private Xvfb started here, or
# offscreen when there is neither. Launch to first paint runs from just before the
# process is started to that paint; OK to exit from the press to the process's end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-5}
peers=${PEERS:-none}
twist=90

install_missing() {
    local missing=()
    local wanted=(time libjxl-tools libheif-examples libavif-bin)
    [ "$peers" = none ] || wanted+=(graphicsmagick imagemagick)
    for package in "${wanted[@]}"; do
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
cmake --build "$build" --target vorlix_ok_job plain_qt_job empty_window_job floor_job make_picture make_phone_heic vorlix_bench >/dev/null

# ImageMagick 6's own name on Debian, so no other program called convert stands in.
[ "$peers" = none ] || imagemagick=$(command -v convert-im6.q16 || command -v convert)
. "$top/bench/scratch-display.sh"

formats=(bmp png jpg)
for format in "${formats[@]}"; do
    "$build/bench/make_picture" 4000 3000 "$work/original.$format"
done
# The scaling rows: 1 and 48 megapixels, and 48 in PNG for the stall of a long save.
scaled=(1mp.bmp 1mp.jpg 48mp.bmp 48mp.jpg)
"$build/bench/make_picture" 1155 866 "$work/original-1mp.bmp"
"$build/bench/make_picture" 1155 866 "$work/original-1mp.jpg"
"$build/bench/make_picture" 8000 6000 "$work/original-48mp.bmp"
"$build/bench/make_picture" 8000 6000 "$work/original-48mp.jpg"
"$build/bench/make_picture" 8000 6000 "$work/original-48mp.png"
# JPEG XL as cjxl writes it by default: lossy, distance 1, effort 7, at 12 and 48 MP.
jxl_cases=(jxl jxl-48mp)
cjxl --quiet -d 1 -e 7 "$work/original.png" "$work/original.jxl" 2>/dev/null
cjxl --quiet -d 1 -e 7 "$work/original-48mp.png" "$work/original-jxl-48mp.jxl" 2>/dev/null
# jxl_file CASE: the JPEG XL original of that case.
jxl_file() {
    [ "$1" = jxl ] && echo "$work/original.jxl" || echo "$work/original-$1.jxl"
}

# measure TOOL CASE COMMAND...: one line "TOOL CASE wall cpu peak-KiB" into results; for
# the OK job also "first-paint-s ok-to-exit-s stall-ms", for the empty window "first-paint-s".
measure() {
    local tool=$1 case=$2
    shift 2
    local launched=$EPOCHREALTIME
    /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$@" >"$work/stdout" 2>"$work/stderr" \
        || { echo "$tool on $case failed:" >&2; cat "$work/stderr" >&2; exit 1; }
    local ended=$EPOCHREALTIME
    read -r wall user sys peak <"$work/time"
    local job=
    if [ "$tool" = vorlix ]; then
        read -r _ paint _ ok _ stall _ window_width window_height <"$work/stdout"
        job=$(awk -v l="$launched" -v e="$ended" -v p="$paint" -v o="$ok" -v s="$stall" \
            'BEGIN { printf "%.3f %.3f %.1f", p / 1e6 - l, e - o / 1e6, s }')
    elif [ "$tool" = window ]; then
        read -r _ paint <"$work/stdout"
        job=$(awk -v l="$launched" -v p="$paint" 'BEGIN { printf "%.3f", p / 1e6 - l }')
    fi
    echo "$tool $case $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $peak $job" >>"$work/results"
}

for run in $(seq "$runs"); do
    echo "run $run of $runs" >&2
    for format in "${formats[@]}"; do
        in=$work/original.$format
        cp "$in" "$work/job.$format"
        measure vorlix "$format" "$build/bench/vorlix_ok_job" "$work/job.$format" "$twist"
        measure plain-qt "$format" "$build/bench/plain_qt_job" "$in" "$work/plain.$format"
        measure floor "$format" "$build/bench/floor_job" "$in" "$work/floor.$format"
        if [ "$peers" != none ]; then
            measure gm "$format" gm convert "$in" -swirl "$twist" "$work/gm.$format"
            measure imagemagick "$format" "$imagemagick" "$in" -swirl "$twist" "$work/im.$format"
        fi
    done
    for scale in "${scaled[@]}"; do
        size=${scale%.*} format=${scale#*.}
        in=$work/original-$size.$format
        cp "$in" "$work/job-$size.$format"
        measure vorlix "$format-$size" "$build/bench/vorlix_ok_job" "$work/job-$size.$format" "$twist"
        [ "$peers" = none ] || measure gm "$format-$size" gm convert "$in" -swirl "$twist" "$work/gm-$size.$format"
    done
    # The dialog's own size, as the OK job last reported it.
    measure window empty "$build/bench/empty_window_job" "$window_width" "$window_height"
    cp "$work/original-48mp.png" "$work/job-48mp.png"
    measure vorlix "png-48mp" "$build/bench/vorlix_ok_job" "$work/job-48mp.png" "$twist"
    # JPEG XL: the peer is libjxl's own tools decoding and encoding again at the file's
    # settings, the floor for a job that must do both.
    for case in "${jxl_cases[@]}"; do
        in=$(jxl_file "$case")
        cp "$in" "$work/job-$case.jxl"
        measure vorlix "$case" "$build/bench/vorlix_ok_job" "$work/job-$case.jxl" "$twist"
        measure libjxl-tools "$case" sh -c 'djxl "$1" "$2" >/dev/null 2>&1 && cjxl --quiet -d 1 -e 7 "$2" "$3" 2>/dev/null' \
            _ "$in" "$work/peer-$case.ppm" "$work/peer-$case.jxl"
    done
done

# The ring walk alone, from the benchmark program: the literal swirl on one core, the
# production walk on one core and on every core.
"$build/bench/vorlix_bench" --benchmark_filter='(LiteralWalk|ProductionWalk)/width:4000/height:3000/(threads:1/bands:1/|threads:0/bands:0/|iterations)|Landings/' \
    --benchmark_color=false 2>/dev/null >"$work/walk.txt"

awk -v runs="$runs" -v cores="$(nproc)" -v platform="${QT_QPA_PLATFORM:-xcb on $DISPLAY}" '
function median(list,    n, values, i, j, t) {
    n = split(list, values, " ")
    for (i = 1; i <= n; ++i)
        for (j = i + 1; j <= n; ++j)
            if (values[j] + 0 < values[i] + 0) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
# A ratio, or -1 where what it is set against was not measured.
function ratio(a, b) {
    return b > 0 ? a / b : -1
}
function target(name, value, limit) {
    if (value < 0)
        printf "  %-66s %6s  <= %4.2f  not measured\n", name, "-", limit
    else
        printf "  %-66s %6.2f  <= %4.2f  %s\n", name, value, limit, value <= limit ? "pass" : "MISS"
}
FILENAME ~ /results$/ {
    key = $1 " " $2
    wall[key] = wall[key] " " $3; cpu[key] = cpu[key] " " $4; peak[key] = peak[key] " " $5
    if (NF >= 6) paint[key] = paint[key] " " $6
    if (NF >= 8) { okexit[key] = okexit[key] " " $7; stall[key] = stall[key] " " $8 }
    next
}
FILENAME ~ /walk.txt$/ && $3 == "ms" {
    if ($1 ~ /^LiteralWalk/) literal = $2
    else if ($1 ~ /^ProductionWalk.*threads:1\//) serial = $2
    else if ($1 ~ /^ProductionWalk/) parallel = $2
    else if ($1 ~ /^LiteralLandings/) literalLandings = $2
    else if ($1 ~ /^TurnedRingLandings/) turnedLandings = $2
}
function longest(list,    n, values, i, m) {
    n = split(list, values, " "); m = 0
    for (i = 1; i <= n; ++i) if (values[i] + 0 > m) m = values[i] + 0
    return m
}
END {
    printf "nproc %d, %d runs each, medians; the dialog on %s\n\n", cores, runs, platform
    printf "%-12s %-10s %9s %9s %10s %12s %11s %9s\n", "program", "picture", "wall s", "cpu s", "peak MiB",
        "to paint s", "OK-exit s", "stall ms"
    split("vorlix plain-qt floor gm imagemagick window", order, " ")
    split("bmp png jpg bmp-1mp jpg-1mp bmp-48mp jpg-48mp png-48mp empty", cases, " ")
    for (c = 1; c <= 9; ++c)
        for (t = 1; t <= 6; ++t) {
            key = order[t] " " cases[c]
            if (!(key in wall)) continue
            mw[key] = median(wall[key]); mc[key] = median(cpu[key]); mp[key] = median(peak[key]) / 1024
            if (key in okexit) {
                mpaint[key] = median(paint[key]); mok[key] = median(okexit[key]); ms[key] = longest(stall[key])
                printf "%-12s %-10s %9.3f %9.3f %10.1f %12.3f %11.3f %9.1f\n", order[t], cases[c], mw[key], mc[key],
                    mp[key], mpaint[key], mok[key], ms[key]
            } else if (key in paint) {
                mpaint[key] = median(paint[key])
                printf "%-12s %-10s %9.3f %9.3f %10.1f %12.3f\n", order[t], cases[c], mw[key], mc[key], mp[key],
                    mpaint[key]
            } else
                printf "%-12s %-10s %9.3f %9.3f %10.1f\n", order[t], cases[c], mw[key], mc[key], mp[key]
        }
    printf "\n(stall: the longest of all runs, not the median; window: a plain Qt program showing one window of\n"
    printf "the dialog'"'"'s size holding a button and a label, ended at its first paint)\n"
    printf "\nring walk 4000 x 3000, value 90: literal %.0f ms (one core); production %.0f ms on one core (%.1f x), %.0f ms on all cores (%.1f x)\n",
        literal, serial, literal / serial, parallel, literal / parallel
    printf "landings alone, one core: the library'"'"'s sine and cosine %.0f ms, the angle-sum estimate %.0f ms (%.1f x)\n",
        literalLandings, turnedLandings, literalLandings / turnedLandings
    printf "\nfloor: Vorlix whole process / read, copy and fsync of the same file\n"
    for (f = 1; f <= 3; ++f)
        printf "  %-4s %6.1f x\n", cases[f], mw["vorlix " cases[f]] / mw["floor " cases[f]]
    printf "\nJPEG XL, distance 1, effort 7: the OK job against djxl + cjxl of the same file (the whole process for information)\n"
    split("jxl jxl-48mp", jxls, " "); split("12 48", megapixels, " ")
    for (j = 1; j <= 2; ++j) {
        us = "vorlix " jxls[j]; tools = "libjxl-tools " jxls[j]
        jxlOk[j] = median(okexit[us]); jxlPeak[j] = median(peak[us]); toolsWall[j] = median(wall[tools])
        toolsPeak[j] = median(peak[tools])
        printf "  %2d MP  OK-exit %6.3f s, whole %6.3f s (%.2f x), cpu %6.3f s, peak %5.0f MiB; tools %6.3f s, cpu %6.3f s, peak %5.0f MiB\n",
            megapixels[j], jxlOk[j], median(wall[us]), median(wall[us]) / toolsWall[j], median(cpu[us]), jxlPeak[j] / 1024,
            toolsWall[j], median(cpu[tools]), toolsPeak[j] / 1024
    }
    for (j = 1; j <= 2; ++j) {
        target("JPEG XL " megapixels[j] " MP: OK to exit / djxl + cjxl wall", ratio(jxlOk[j], toolsWall[j]), 0.8)
        target("JPEG XL " megapixels[j] " MP: peak memory / djxl + cjxl peak", ratio(jxlPeak[j], toolsPeak[j]), 1.2)
    }
    printf "\ntargets (Vorlix / GraphicsMagick whole process, 4000 x 3000 unless named)\n"
    split("BMP PNG JPEG", names, " ")
    for (f = 1; f <= 3; ++f)
        target("1. OK to exit / gm wall, " names[f], ratio(mok["vorlix " cases[f]], mw["gm " cases[f]]), 0.5)
    target("1. OK to exit / gm wall, BMP 48 MP", ratio(mok["vorlix bmp-48mp"], mw["gm bmp-48mp"]), 0.6)
    target("1. OK to exit / gm wall, JPEG 48 MP", ratio(mok["vorlix jpg-48mp"], mw["gm jpg-48mp"]), 0.6)
    for (f = 1; f <= 3; ++f)
        target("2. launch to first paint + OK to exit / gm wall, " names[f],
            ratio(mpaint["vorlix " cases[f]] + mok["vorlix " cases[f]], mw["gm " cases[f]]), 1.0)
    target("3. OK to exit / gm wall, BMP 1 MP", ratio(mok["vorlix bmp-1mp"], mw["gm bmp-1mp"]), 0.8)
    target("3. OK to exit / gm wall, JPEG 1 MP", ratio(mok["vorlix jpg-1mp"], mw["gm jpg-1mp"]), 0.8)
    target("3. launch to first paint / empty Qt window'"'"'s, BMP 1 MP",
        ratio(mpaint["vorlix bmp-1mp"], mpaint["window empty"]), 1.2)
    target("3. launch to first paint / empty Qt window'"'"'s, JPEG 1 MP",
        ratio(mpaint["vorlix jpg-1mp"], mpaint["window empty"]), 1.2)
    target("3. peak memory / empty Qt window'"'"'s, BMP 1 MP", ratio(mp["vorlix bmp-1mp"], mp["window empty"]), 1.4)
    target("3. peak memory / empty Qt window'"'"'s, JPEG 1 MP", ratio(mp["vorlix jpg-1mp"], mp["window empty"]), 1.4)
    for (f = 1; f <= 3; ++f)
        target("4. cpu / gm cpu, " names[f], ratio(mc["vorlix " cases[f]], mc["gm " cases[f]]), 0.6)
    for (f = 1; f <= 3; ++f)
        target("5. peak memory / gm peak, " names[f], ratio(mp["vorlix " cases[f]], mp["gm " cases[f]]), 0.8)
    worst = 0
    split("bmp png jpg bmp-48mp jpg-48mp png-48mp", stalled, " ")
    for (i = 1; i <= 6; ++i) if (ms["vorlix " stalled[i]] > worst) { worst = ms["vorlix " stalled[i]]; where = stalled[i] }
    printf "  %-66s %6.1f  <= %4.0f  %s\n", "6. longest stall, ms (12 and 48 MP, " where ")", worst, 50, worst <= 50 ? "pass" : "MISS"
}' "$work/results" "$work/walk.txt"

# The JPEG encode alone, 4000 x 3000 at quality 92 with optimised tables: libjpeg on one
# thread against Vorlix's strip encode on every core, the same settings, and whether
# the two files are the same bytes.
"$build/bench/vorlix_bench" --benchmark_filter='JpegEncode(Libjpeg|Strips)/.*/progressive:0' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null | awk '
$1 ~ /_median$/ {
    split($1, name, "/"); luma = substr(name[5], 6)
    ms[name[1] " " luma] = $2
    if (match($0, /same_bytes=[0-9.]+/)) same[luma] = substr($0, RSTART + 11, RLENGTH - 11) + 0
}
END {
    printf "\nJPEG encode alone, 4000 x 3000, quality 92, optimised (medians of %d)\n", '"$runs"'
    for (luma = 1; luma <= 2; ++luma)
        printf "  %s  libjpeg one thread %6.1f ms, Vorlix %6.1f ms: %.2f x, same bytes: %s\n", luma == 1 ? "4:4:4" : "4:2:0",
            ms["JpegEncodeLibjpeg " luma], ms["JpegEncodeStrips " luma],
            ms["JpegEncodeStrips " luma] / ms["JpegEncodeLibjpeg " luma], same[luma] == 1 ? "yes" : "NO"
}'

# HEIC and AVIF, 4000 x 3000 made from the JPEG at heif-enc's default quality, and a 12 MP
# HEIC laid out as a phone writes it (4032 x 3024 in 512-pixel tiles, an HDR gain map and
# a depth map); with HEIF_48MP=yes also the phone HEIC at 48 MP (8064 x 6048) and a 48 MP
# AVIF (8000 x 6000, written by avifenc: libheif refuses to write AVIF this large with
# libaom 3.6.0, Debian 12's, and then the case is left out). The OK job against the
# formats' own tools decoding the file and encoding the picture again at its quality, the
# floor for a job that must do both: libheif's (heif-convert, then heif-enc at its default
# quality, the file's), and for AVIF also libavif's (avifdec, then avifenc as 4:2:0 at the
# quantizer whose file comes nearest the original's size: avifenc's default quantizers
# write a file of another size, and 4:4:4 from PNG), at avifenc's default --jobs and with
# -j all on both.
heif_kinds=(heic avif phone)
[ "${HEIF_48MP:-no}" = yes ] && heif_kinds+=(phone48 avif48)
# heif_file KIND: the file of that kind, named by its own extension.
heif_file() {
    local kind=$1
    case $kind in
    avif*) echo "original-$kind.avif" ;;
    *) echo "original-$kind.heic" ;;
    esac
}
for kind in heic avif; do
    heif-enc -q 50 -o "$work/$(heif_file "$kind")" "$work/original.jpg" >/dev/null
done
"$build/bench/make_phone_heic" 4032 3024 "$work/$(heif_file phone)"
if [ "${HEIF_48MP:-no}" = yes ]; then
    "$build/bench/make_phone_heic" 8064 6048 "$work/$(heif_file phone48)"
    # As heif-enc -q 50 writes the 12 MP one: 4:2:0 at quantizer 28, about its size.
    avifenc -j all -y 420 --min 28 --max 28 "$work/original-48mp.jpg" "$work/$(heif_file avif48)" >/dev/null
    if ! heif-enc -A -q 50 -o "$work/probe.avif" "$work/original-48mp.jpg" >/dev/null 2>&1; then
        echo "48 MP AVIF left out: this libheif does not write AVIF of 48 MP with its libaom" >&2
        heif_kinds=(heic avif phone phone48)
    fi
fi
# avif_quantizer FILE: the quantizer at which avifenc codes the decoded FILE nearest its size.
avif_quantizer() {
    local file=$1 best= best_miss=
    avifdec "$work/$file" "$work/quantizer.png" >/dev/null
    for quantizer in 16 20 24 28 32 36 40; do
        avifenc -j all -y 420 --min "$quantizer" --max "$quantizer" "$work/quantizer.png" "$work/quantizer.avif" >/dev/null
        local miss=$(($(stat -c %s "$work/quantizer.avif") - $(stat -c %s "$work/$file")))
        miss=${miss#-}
        if [ -z "$best" ] || [ "$miss" -lt "$best_miss" ]; then best=$quantizer best_miss=$miss; fi
    done
    echo "$best"
}
declare -A quantizer
for kind in "${heif_kinds[@]}"; do
    case $kind in avif*) quantizer[$kind]=$(avif_quantizer "$(heif_file "$kind")") ;; esac
done
: >"$work/results"
for run in $(seq "$runs"); do
    echo "HEIF run $run of $runs" >&2
    for kind in "${heif_kinds[@]}"; do
        file=$(heif_file "$kind")
        cp "$work/$file" "$work/job-$file"
        measure vorlix "$kind" "$build/bench/vorlix_ok_job" "$work/job-$file" "$twist"
        measure heif-tools "$kind" sh -c 'heif-convert "$1" "$2" >/dev/null && heif-enc -q 50 -o "$3" "$2" >/dev/null' \
            _ "$work/$file" "$work/decoded-$kind.png" "$work/tools-$file"
        case $kind in
        avif*)
            measure libavif "$kind" sh -c 'avifdec "$1" "$2" >/dev/null && avifenc -y 420 --min "$4" --max "$4" "$2" "$3" >/dev/null' \
                _ "$work/$file" "$work/decoded-$kind.png" "$work/libavif-$file" "${quantizer[$kind]}"
            measure libavif-j-all "$kind" sh -c 'avifdec -j all "$1" "$2" >/dev/null && avifenc -j all -y 420 --min "$4" --max "$4" "$2" "$3" >/dev/null' \
                _ "$work/$file" "$work/decoded-$kind.png" "$work/libavif-$file" "${quantizer[$kind]}"
            ;;
        esac
    done
done
# heif_median TOOL CASE FIELD: the median of that field over the runs.
heif_median() {
    awk -v key="$1 $2" -v field="$3" '$1 " " $2 == key { print $field }' "$work/results" | sort -g \
        | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "HEIF, medians: the OK job against the formats' own tools decoding and encoding the same file (target: OK-exit / tools <= 0.80 x, peak / tools <= 1.20 x)"
for kind in "${heif_kinds[@]}"; do
    [ -n "$kind" ] || continue
    ok=$(heif_median vorlix "$kind" 7) peak=$(heif_median vorlix "$kind" 5)
    printf '  %-7s Vorlix OK-exit %6.2f s, whole %6.2f s, cpu %6.2f s, peak %5.0f MiB\n' "$kind" "$ok" \
        "$(heif_median vorlix "$kind" 3)" "$(heif_median vorlix "$kind" 4)" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
    for tool in heif-tools libavif libavif-j-all; do
        grep -q "^$tool $kind " "$work/results" || continue
        tools=$(heif_median "$tool" "$kind" 3) tools_peak=$(heif_median "$tool" "$kind" 5)
        printf '          %-13s %6.2f s, cpu %6.2f s, peak %5.0f MiB%s: OK-exit / tools %5.2f x, peak / tools %5.2f x\n' \
            "$tool" "$tools" "$(heif_median "$tool" "$kind" 4)" "$(awk -v p="$tools_peak" 'BEGIN { print p / 1024 }')" \
            "$([ "$tool" = heif-tools ] || echo ", quantizer ${quantizer[$kind]}")" \
            "$(awk -v a="$ok" -v b="$tools" 'BEGIN { print a / b }')" "$(awk -v a="$peak" -v b="$tools_peak" 'BEGIN { print a / b }')"
    done
done
