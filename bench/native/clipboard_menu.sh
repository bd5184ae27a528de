#!/usr/bin/env bash
# What opening menus costs the editor while another program (xclip) holds
# a big text on the clipboard, against an empty clipboard, in one fresh
# Xvfb session: wexa starts on the desktop, opens "Bearbeiten" and the
# context menu ten times each and ends. Prints the editor's CPU time (user
# + system) and peak memory per run, then min/median of each case.
#   bench/native/clipboard_menu.sh BUILD_DIR [SIZE_MB] [REPETITIONS]
set -euo pipefail
build=${1:?build folder}
mb=${2:-100}
reps=${3:-3}
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${PM_CLIPBENCH_INNER:-}" ]; then
    PM_CLIPBENCH_INNER=1 exec "$here/../../scripts/xvfb-run-wm.sh" "$0" "$build" "$mb" "$reps"
fi
for tool in xclip xdotool; do command -v $tool >/dev/null || { echo "needs $tool"; exit 1; }; done
work=$(mktemp -d)
xclipPid=""
trap '[ -n "$xclipPid" ] && kill $xclipPid 2>/dev/null; rm -rf "$work"' EXIT
python3 -c "
import sys
line = ('Zeile mit Text ' * 6)[:79] + '\n'
with open(sys.argv[1], 'w') as f:
    for _ in range(int(sys.argv[2]) * 1024 * 1024 // 80): f.write(line)
" "$work/big.txt" "$mb"
: >"$work/empty.txt"
mkdir -p "$work/root"

hold() { # file: another program owns the clipboard with its text
    [ -n "$xclipPid" ] && kill $xclipPid 2>/dev/null && wait $xclipPid 2>/dev/null || true
    xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
    xclipPid=$!
    sleep 0.5
}

run() { # label
    PM_BACKEND= PM_ROOT="$work/root" HOME="$work/root" \
        /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$build/bin/wexa" >/dev/null 2>&1 &
    local pid=$!
    local win
    win=$(xdotool search --sync --onlyvisible --name '^Wexa' | head -1)
    sleep 0.5
    for _ in $(seq 10); do
        xdotool key --window "$win" alt+b; sleep 0.15; xdotool key Escape; sleep 0.1; xdotool key Escape; sleep 0.05
        xdotool key shift+F10; sleep 0.15; xdotool key Escape; sleep 0.1
    done
    xdotool key alt+F4
    wait $pid || true
    read -r u s kib <"$work/time.txt"
    printf '%-22s cpu %6.2f s  peak %8d KiB\n' "$1" "$(echo "$u + $s" | bc)" "$kib"
    echo "$1 $(echo "$u + $s" | bc) $kib" >>"$work/all.txt"
}

printf 'clipboard text: %d bytes\n' "$(stat -c %s "$work/big.txt")"
for r in $(seq "$reps"); do
    hold "$work/empty.txt"; run "empty clipboard"
    hold "$work/big.txt"; run "${mb} MB on clipboard"
done
python3 - "$work/all.txt" <<'PY'
import sys, statistics, collections
runs = collections.defaultdict(list)
for l in open(sys.argv[1]):
    *label, cpu, kib = l.split()
    runs[" ".join(label)].append((float(cpu), int(kib)))
for label, v in runs.items():
    cpu = [c for c, _ in v]; kib = [k for _, k in v]
    print(f"{label:22} cpu min {min(cpu):.2f} median {statistics.median(cpu):.2f} s   "
          f"peak min {min(kib)} median {int(statistics.median(kib))} KiB")
PY
