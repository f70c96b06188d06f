# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: a scratch folder in $work, removed at exit, and a
# display for the programs they time: the caller's $DISPLAY, else a private Xvfb
# started here, else Qt's offscreen platform when there is no Xvfb.
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    # Kept as it is between clients, as a desktop's server is: by default Xvfb resets
    # when its last client leaves, and the next program timed waits for that reset as it
    # connects, longer the sooner it follows the one before.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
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
