#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so no other program's windows, focus
# or popups can reach it. Xvfb picks a free display number and reports it on a pipe.
set -euo pipefail

fifo_dir=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo_dir/display" 2>/dev/null &
xvfb_pid=$!
read -r display_number <"$fifo_dir/display"
export DISPLAY=":$display_number"
"$@"
