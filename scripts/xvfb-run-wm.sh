#!/usr/bin/env bash
# Runs a command inside a fresh X session: Xvfb on a free display number
# (1024x768, 24 bits unless XVFB_SCREEN says otherwise), the openbox window
# manager, a German keyboard layout available through setxkbmap. Exports
# DISPLAY and XVFB_PID to the command, cleans up afterwards and exits with
# the command's status. Without Xvfb or openbox the command still runs,
# with PM_XSESSION_MISSING naming what is missing (tests skip then).
#
#   scripts/xvfb-run-wm.sh COMMAND [ARGS...]
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

missing=""
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  PM_XSESSION_MISSING="not installed:$missing" exec "$@"
fi

screen="${XVFB_SCREEN:-1024x768x24}"
tmp="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
number=""
read -r -t 20 number <"$tmp/displayfd"
if [ -z "$number" ]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
export XVFB_PID="$xvfb_pid"

HOME_WM="$tmp/home"
mkdir -p "$HOME_WM"
HOME="$HOME_WM" XDG_CONFIG_HOME="$HOME_WM/.config" openbox >"$tmp/wm.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    break
  fi
  sleep 0.05
done

"$@"
status=$?
exit $status
