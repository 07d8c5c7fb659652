#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so no other program's windows, focus
# or popups can reach it, and with a temporary folder of its own: the application writes fixed
# names there (extracted layers, packed atlases), which programs running side by side would
# otherwise overwrite for each other. Xvfb picks a free display number and reports it on a pipe.
#
# The screen is 1600x1000 unless TVK_TEST_SCREEN gives another (1280x800x24, as a laptop's);
# TVK_TEST_WM=openbox runs that window manager on it first, so windows are framed and placed
# as on a desktop.
set -euo pipefail

own_dir=$(mktemp -d)
wm_pid=
trap 'kill $wm_pid "$xvfb_pid" 2>/dev/null || true; wait $wm_pid "$xvfb_pid" 2>/dev/null || true; rm -rf "$own_dir"' EXIT
mkfifo "$own_dir/display"
Xvfb -displayfd 3 -screen 0 "${TVK_TEST_SCREEN:-1600x1000x24}" -nolisten tcp -noreset 3>"$own_dir/display" 2>/dev/null &
xvfb_pid=$!
read -r display_number <"$own_dir/display"
export DISPLAY=":$display_number"
mkdir "$own_dir/tmp"
export TMPDIR="$own_dir/tmp"
case "${TVK_TEST_WM:-}" in
  "") ;;
  openbox)
    # The manager says it is up by running its start-up command, which opens the pipe.
    mkfifo "$own_dir/wm"
    HOME="$own_dir" openbox --startup "sh -c 'echo up >$own_dir/wm'" >/dev/null 2>&1 &
    wm_pid=$!
    read -r _ <"$own_dir/wm"
    ;;
  *)
    echo "run_on_own_display.sh: unknown window manager $TVK_TEST_WM" >&2
    exit 2
    ;;
esac
"$@"
