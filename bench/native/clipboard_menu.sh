#!/usr/bin/env bash
# What the clipboard and the host's selection cost the editor, in one fresh
# Xvfb session, each case repeated and summed up as min/median:
# - menus: wexa starts on the desktop, opens "Bearbeiten" and the context
#   menu ten times each and ends, while another program (xclip) holds a big
#   text on the clipboard, against an empty clipboard; the editor's CPU
#   time (user + system) and peak memory.
# - select-all: wexa opens a file of SIZE_MB, Ctrl+A, ends; CPU and peak
#   memory (owning the selection of the moment must not make its text).
#   The same headless (scripted Ctrl+A, F3).
# - copy: the same with Ctrl+Ins after Ctrl+A (the whole text copied to
#   the clipboard); CPU and peak memory.
# - reads: after Ctrl+A (and Ctrl+Ins), another program reads the
#   selection (`xclip -o -selection primary`) or the clipboard
#   (`xclip -o -selection clipboard`): its wall time and bytes, and wexa's
#   peak memory; beside them the same read of a clipboard that xclip
#   itself holds, the reference.
# With a second build folder, every wexa case runs for both, interleaved.
#   bench/native/clipboard_menu.sh BUILD_DIR [SIZE_MB] [REPETITIONS] [OTHER_BUILD_DIR]
set -euo pipefail
build=${1:?build folder}
mb=${2:-100}
reps=${3:-3}
other=${4:-}
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${PM_CLIPBENCH_INNER:-}" ]; then
    PM_CLIPBENCH_INNER=1 exec "$here/../../scripts/xvfb-run-wm.sh" "$0" "$build" "$mb" "$reps" "$other"
fi
builds=("$build")
[ -n "$other" ] && builds+=("$other")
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

name() { # build folder: its label
    if [ "$1" = "$build" ]; then echo "this"; else echo "other"; fi
}

start() { # build [args]: starts wexa, waits for its window (in $win)
    local b=$1
    shift
    PM_BACKEND= PM_ROOT="$work/root" HOME="$work/root" \
        /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$b/bin/wexa" "$@" >/dev/null 2>&1 &
    pid=$!
    win=$(xdotool search --sync --onlyvisible --name '^Wexa' | head -1)
}

finish() { # label: ends wexa, notes its CPU time and peak memory
    xdotool key alt+F4
    local status=0
    wait $pid || status=$?
    # The last line has the figures (a failed run's status comes first).
    read -r u s kib < <(tail -1 "$work/time.txt")
    local note=""
    [ "$status" -ne 0 ] && note="  (exit status $status: $(head -1 "$work/time.txt"))"
    printf '%-42s cpu %6.2f s  peak %8d KiB%s\n' "$1" "$(echo "$u + $s" | bc)" "$kib" "$note"
    echo "$1|$(echo "$u + $s" | bc)|$kib" >>"$work/all.txt"
}

run() { # build label
    start "$1"
    sleep 0.5
    for _ in $(seq 10); do
        xdotool key --window "$win" alt+b; sleep 0.15; xdotool key Escape; sleep 0.1; xdotool key Escape; sleep 0.05
        xdotool key shift+F10; sleep 0.15; xdotool key Escape; sleep 0.1
    done
    finish "$(name "$1"): $2"
}

# Waits until the file is in: the title names it, and the load (well under
# a second for 100 MB) is given time to end.
loaded() {
    xdotool search --sync --onlyvisible --name "big.txt" >/dev/null
    sleep 2
}

selectall() { # build keys label: opens the big file, the keys, ends
    start "$1" "$work/big.txt"
    loaded
    xdotool key --window "$win" $2
    sleep 1
    finish "$(name "$1"): open + $3 + exit"
}

readout() { # label command...: wall time and bytes of a read
    local label=$1
    shift
    local t0 t1 n
    t0=$(date +%s.%N)
    # A read that fails (nothing owned, a dead owner) counts its 0 bytes.
    n=$( ("$@" 2>/dev/null || true) | wc -c)
    t1=$(date +%s.%N)
    printf '%-42s wall %6.2f s  bytes %d\n' "$label" "$(echo "$t1 - $t0" | bc)" "$n"
    echo "$label|$(echo "$t1 - $t0" | bc)|$n" >>"$work/reads.txt"
}

# The same without a desktop: the scripted run's Ctrl+A, then F3.
selectallheadless() { # build
    printf 'wait 200\nkey ctrl+a\nwait 200\nkey F3\n' >"$work/script.txt"
    local status=0
    PM_BACKEND=headless PM_SCRIPT="$work/script.txt" PM_ROOT="$work/root" HOME="$work/root" \
        /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$1/bin/wexa" "$work/big.txt" >/dev/null 2>&1 || status=$?
    read -r u s kib < <(tail -1 "$work/time.txt")
    local label
    label="$(name "$1"): headless open + Ctrl+A + F3"
    printf '%-42s cpu %6.2f s  peak %8d KiB%s\n' "$label" "$(echo "$u + $s" | bc)" "$kib" \
        "$([ $status -ne 0 ] && echo "  (exit status $status)")"
    echo "$label|$(echo "$u + $s" | bc)|$kib" >>"$work/all.txt"
}

readselection() { # build selection keys label: the keys, then another program reads
    start "$1" "$work/big.txt"
    loaded
    xdotool key --window "$win" $3
    sleep 1
    readout "$(name "$1"): xclip -o $2" timeout 120 xclip -o -selection "$2"
    finish "$(name "$1"): $4 + $2 read"
}

printf 'clipboard text: %d bytes\n' "$(stat -c %s "$work/big.txt")"
for r in $(seq "$reps"); do
    for b in "${builds[@]}"; do
        hold "$work/empty.txt"; run "$b" "empty clipboard"
        hold "$work/big.txt"; run "$b" "${mb} MB on clipboard"
        hold "$work/empty.txt"
        selectall "$b" ctrl+a "Ctrl+A"
        selectall "$b" "ctrl+a ctrl+Insert" "Ctrl+A + Ctrl+Ins"
        selectallheadless "$b"
        readselection "$b" primary ctrl+a "Ctrl+A"
        readselection "$b" clipboard "ctrl+a ctrl+Insert" "Ctrl+A + Ctrl+Ins"
    done
    hold "$work/big.txt"
    readout "xclip -o clipboard (xclip holds)" timeout 120 xclip -o -selection clipboard
done
python3 - "$work/all.txt" "$work/reads.txt" <<'PY'
import sys, statistics, collections
def table(path, first, second, fmt):
    runs = collections.defaultdict(list)
    for l in open(path):
        label, a, b = l.rstrip("\n").split("|")
        runs[label].append((float(a), int(b)))
    for label, v in runs.items():
        x = [p for p, _ in v]; y = [q for _, q in v]
        print(f"{label:42} {first} min {min(x):.2f} median {statistics.median(x):.2f} s   "
              f"{second} min {min(y)} median {int(statistics.median(y))} {fmt}")
print("-- min/median")
table(sys.argv[1], "cpu", "peak", "KiB")
table(sys.argv[2], "wall", "bytes", "")
PY
