#!/usr/bin/env bash
# Whole-program figures for wexa, side by side with vim in one run:
#   bench/editor/compare.sh BUILD_DIR [SIZE_MB]
# wexa starts headless on a file, saves it with F2 and leaves with F3; vim
# reads the same file, writes a copy and quits. Also: start-up to the first
# painted frame without a file. Prints seconds and peak memory (KiB).
set -euo pipefail
build=${1:?build folder}
mb=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A text of mixed line lengths, mostly ASCII with some umlauts.
python3 - "$work/file.txt" "$mb" <<'PY'
import sys, random
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
words = ["Wexa", "Zeile", "Text", "Datei", "größer", "über", "Straße", "and", "the", "editor", "line"]
target = mb * 1024 * 1024
with open(path, "w", encoding="utf-8") as f:
    n = 0
    while n < target:
        line = " ".join(random.choice(words) for _ in range(random.randint(1, 14))) + "\n"
        f.write(line)
        n += len(line.encode())
PY
size=$(stat -c %s "$work/file.txt")

measure() { # label, command...
    local label=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || true
    read -r secs kib <"$work/time.txt"
    printf '%-34s %8.2f s %10d KiB\n' "$label" "$secs" "$kib"
    echo "$secs $kib"
}

printf 'file: %d bytes\n' "$size"
printf 'key F2\nkey F3\n' >"$work/save.script"
printf 'wait 200\ndump %s/d.txt\nkey F3\n' "$work" >"$work/start.script"

out=$(PM_SCRIPT="$work/save.script" PM_ROOT="$work" measure "wexa open+save+quit" "$build/bin/wexa" "$work/file.txt")
echo "$out" | head -1; w=$(echo "$out" | tail -1)
out=$(measure "vim open+write+quit" vim -u NONE -i NONE -N -n -es -c "w! $work/copy.txt" -c 'q!' "$work/file.txt")
echo "$out" | head -1; v=$(echo "$out" | tail -1)
PM_SCRIPT="$work/start.script" PM_ROOT="$work" measure "wexa start-up, first frame, quit" "$build/bin/wexa" | head -1
cmp -s "$work/file.txt" "$work/copy.txt" || echo "note: vim's copy differs from the file"
read -r ws wk <<<"$w"
read -r vs vk <<<"$v"
python3 -c "import sys; ws,vs,wk,size=map(float,sys.argv[1:]); print(f'time wexa/vim: {ws/vs if vs else float(\"inf\"):.2f}  peak memory wexa/file size: {wk*1024/size:.2f}')" "$ws" "$vs" "$wk" "$size"
