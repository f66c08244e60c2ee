#!/usr/bin/env bash
# Plays levels in a window under a private Xvfb server with real X events: xfollow finds the
# ball in the window's pixels and moves the pointer after it a reaction time late, clicking
# to launch a resting ball. One line per run: the level, aim, what xfollow saw, and the
# game's own report of the run (result, bricks left, lives, balls lost, seconds of frames,
# the longest wait between two breaks, the time on the last tenth of the bricks).
#
#   bench/latency/play.sh [BUILD_DIR]   (default build/release; needs xfollow built there)
#
# Knobs: LEVELS (default "12 23 35"), AIMS (default "off on"), SECONDS (a run's limit,
# default 600), DELAY_MS (the reaction time, default 150), HAND (how far off the pointer is
# placed, a share of the window's width, default 0), SEED (default 1), PIN (cores for the
# server, the game and xfollow, e.g. 12-14: a busy machine starves the window otherwise).
set -euo pipefail
cd "$(dirname "$0")/../.."
b=$(realpath "${1:-build/release}")
f="$b/xfollow"
[ -x "$f" ] || { echo "play.sh: $f is missing (build the release tree)" >&2; exit 1; }
LEVELS=${LEVELS:-"12 23 35"}
AIMS=${AIMS:-"off on"}
SECONDS_MAX=${SECONDS:-600}
DELAY_MS=${DELAY_MS:-150}
HAND=${HAND:-0}
SEED=${SEED:-1}
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
"${pin[@]}" Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy
sleep 1
echo "machine: $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for level in $LEVELS; do
  for aim in $AIMS; do
    rm -rf "$work/save"; mkdir -p "$work/save"
    extra=()
    [ "$aim" = on ] && extra=(--aim)
    "${pin[@]}" "$b/tessellon" --level "$level" --seed "$SEED" --save "$work/save" \
      --report "$work/report.json" "${extra[@]}" >/dev/null 2>&1 &
    game=$!
    win=""
    for _ in $(seq 100); do
      win=$(xdotool search --pid "$game" 2>/dev/null | tail -1 || true)
      [ -n "$win" ] && break
      sleep 0.2
    done
    sleep 3  # the logo and the level's slide-in
    seen=$("${pin[@]}" "$f" "$win" "$SECONDS_MAX" "$DELAY_MS" "$HAND" | tail -1)
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=""
    report=$(python3 -c '
import json, sys
try:
    r = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    print("no report"); sys.exit()
print("%s, bricks left %d, lives %d, balls lost %d, %.0f s of frames, longest wait for a "
      "break %.0f s, %.0f s on the last tenth" % (
    r["result"], r["bricksLeft"], r["lives"], r["ballsLost"], r["frames"] / 60.0,
    r["longestFramesBetweenBreaks"] / 60.0, r["framesOnLastTenthOfBricks"] / 60.0))' "$work/report.json")
    echo "level $level aim $aim hand $HAND: $seen; game: $report"
    rm -f "$work/report.json"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
