#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so no other program's windows, focus
# or popups can reach it, and with a temporary folder of its own: the application writes fixed
# names there (extracted layers, packed atlases), which programs running side by side would
# otherwise overwrite for each other. Xvfb picks a free display number and reports it on a pipe.
set -euo pipefail

own_dir=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$own_dir"' EXIT
mkfifo "$own_dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$own_dir/display" 2>/dev/null &
xvfb_pid=$!
read -r display_number <"$own_dir/display"
export DISPLAY=":$display_number"
mkdir "$own_dir/tmp"
export TMPDIR="$own_dir/tmp"
"$@"
