#!/usr/bin/env bash
# Measures the paint program's sample-to-screen latency: a 4000 x 3000
# picture with 8 layers (each partly filled, so compositing has work on every
# layer), strokes of 200 pen samples at brush size 64, replayed one sample a
# frame under Xvfb, at 1:1 and zoomed out (1:4). The program prints the time
# from each sample's arrival to the end of the frame that shows it.
#   bench/paint_latency.sh BUILD_DIR [renderer]
# renderer is GTK's GSK_RENDERER (cairo, gl, ngl); the default is GTK's choice.
set -euo pipefail
build=${1:-build}
program="$build/tools/morvane-paint/morvane-paint"
[ -x "$program" ] || { echo "no $program; build the morvane-paint target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

events="$work/latency.events"
{
  echo "morvane-paint events 1"
  echo "new 4000 3000"
  # Layers 2..8: translucent fills in several modes.
  echo "fill 200 180 160 96"
  modes=("Normal" "Multiply" "Screen" "Overlay" "Normal" "Soft Light" "Normal")
  for i in 0 1 2 3 4 5; do
    echo "layer-add \"${modes[$i]}\" 80"
    echo "fill $((40 * i)) 120 $((200 - 30 * i)) 64"
  done
  echo "brush soft 64 100 30 60 200"
  stroke() {  # a sine sweep of 200 samples across the visible part
    local x0=$1 y0=$2 span=$3
    echo "down $x0 $y0 1"
    for s in $(seq 1 199); do
      awk -v s="$s" -v x0="$x0" -v y0="$y0" -v span="$span" \
        'BEGIN { printf "move %.2f %.2f %.3f\n", x0 + span * s / 199, y0 + 80 * sin(s / 15), 0.6 + 0.4 * sin(s / 30) }'
    done
    echo "up"
  }
  echo "zoom 1 0 0"
  echo "pan 0 0"
  echo "latency-label 1:1"
  stroke 1700 1300 600
  stroke 1700 1500 600
  echo "zoom -4"
  echo "view-centre"
  echo "latency-label zoomed-out-1:4"
  stroke 400 800 3200
  stroke 400 2200 3200
  echo "quit"
} > "$events"

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
echo "cpu: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
DISPLAY=$display GSK_RENDERER=${2:-} "$program" --replay "$events" 2>/dev/null
echo "wall time of the replay: $(echo "$(date +%s.%N) - $start" | bc) s"
