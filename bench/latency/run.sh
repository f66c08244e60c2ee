#!/usr/bin/env bash
# Input-to-screen latency and frame pacing in a window, with real X events (XTest) under a
# private Xvfb server: this game's and, when it is installed, lbreakout2's, one after the
# other in the same run, with the machine's load.
#
#   bench/latency/run.sh [BUILD_DIR]     (default build/release; needs xlatency built there)
#
# For each game: SAMPLES pointer moves and key presses on a level whose ball rests on the
# paddle, CLICKS click releases that launch it (the game started afresh for each), each
# timed from the flushed event to the first changed picture of the window (xlatency). Then
# this game's frame pacing: PACE_SECONDS of level 23 played by the autoplay, with LOAD busy
# processes beside it (the share of frame intervals over 25 ms).
#
# Knobs: SAMPLES, CLICKS, LOAD, PACE_SECONDS; ONLY=pace runs the frame pacing alone; PIN=12-14
# runs the server, the game and the watcher on those cores (taskset) and the busy processes
# on the others, so the figure is of the game beside a load rather than of cores shared
# with it.
set -euo pipefail
cd "$(dirname "$0")/../.."
b=$(realpath "${1:-build/release}")
x="$b/xlatency"
[ -x "$x" ] || { echo "run.sh: $x is missing (build the release tree)" >&2; exit 1; }
SAMPLES=${SAMPLES:-40}
CLICKS=${CLICKS:-10}
LOAD=${LOAD:-4}
PACE_SECONDS=${PACE_SECONDS:-60}
ONLY=${ONLY:-}
PIN=${PIN:-}
pin=()
busy_pin=()
if [ -n "$PIN" ]; then
  pin=(taskset -c "$PIN")
  others=$(python3 -c '
import os, sys
wanted = sys.argv[1]
mine = set()
for part in wanted.split(","):
    a, _, b = part.partition("-")
    mine.update(range(int(a), int(b or a) + 1))
print(",".join(str(c) for c in sorted(os.sched_getaffinity(0)) if c not in mine))' "$PIN")
  [ -n "$others" ] && busy_pin=(taskset -c "$others")
fi
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
"${pin[@]}" Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy
sleep 1

window_of() {  # PID [NAME] -> the last window it made (or one of that name), waiting for it
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --pid "$1" 2>/dev/null | tail -1 || true)
    [ -z "$w" ] && [ -n "${2:-}" ] && w=$(xdotool search --name "$2" 2>/dev/null | tail -1 || true)
    [ -n "$w" ] && break
    sleep 0.2
  done
  echo "$w"
}

start_ours() {  # level 1, ball resting on the paddle
  rm -rf "$work/save"; mkdir -p "$work/save"
  "$b/tessellon" --level 1 --seed 1 --save "$work/save" >/dev/null 2>&1 &
  game=$!; pids+=("$game")
  win=$(window_of "$game")
  sleep 3  # the logo and the level's slide-in
}

start_theirs() {  # the first level of its original set, from its menu
  rm -rf "$work/home"; mkdir -p "$work/home"
  HOME="$work/home" /usr/games/lbreakout2 >/dev/null 2>&1 &
  game=$!; pids+=("$game")
  win=$(window_of "$game" LBreakout2)
  sleep 2
  xdotool mousemove 180 270 click 1; sleep 1   # local game
  xdotool mousemove 183 280 click 1; sleep 3   # start the original set
}

stop_game() { kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; }

measure() {  # NAME START_FUNCTION
  local name=$1 start=$2
  $start
  echo "== $name: window $(xdotool getwindowgeometry "$win" | sed -n 3p | sed 's/^ *//')"
  "$x" "$win" pointer "$SAMPLES" | tail -1
  "$x" "$win" key "$SAMPLES" | tail -1
  stop_game
  local clicks=()
  for _ in $(seq "$CLICKS"); do
    $start
    [ -n "$win" ] && clicks+=("$("$x" "$win" click 1 | tail -1 || true)")
    stop_game
    sleep 1
  done
  printf '%s\n' "${clicks[@]}" | python3 -c '
import statistics, sys
rows = [l.split() for l in sys.stdin if l.startswith("click")]
ms = [float(r[1]) for r in rows if float(r[1]) >= 0]
froms = sorted(set(r[3] for r in rows))
print("click median %.2f ms of %d (timed from the %s)" % (statistics.median(ms) if ms else -1, len(ms), " / ".join(froms)))'
}

echo "machine: $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)${PIN:+, pinned to cores $PIN}"
if [ "$ONLY" != pace ]; then
  measure "tessellon" start_ours
  if [ -x /usr/games/lbreakout2 ]; then
    measure "lbreakout2" start_theirs
  else
    echo "== lbreakout2: not installed"
  fi
fi

echo "== tessellon frame pacing: level 23, autoplay, $LOAD busy processes beside it"
busy=()
for _ in $(seq "$LOAD"); do
  "${busy_pin[@]}" sh -c 'while :; do :; done' &
  busy+=($!); pids+=($!)
done
rm -rf "$work/save"; mkdir -p "$work/save"
"${pin[@]}" "$b/tessellon" --autoplay --level 23 --seed 1 --save "$work/save" >/dev/null 2>&1 &
game=$!; pids+=("$game")
win=$(window_of "$game")
sleep 4
"${pin[@]}" "$x" "$win" pace "$PACE_SECONDS"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
stop_game
for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
