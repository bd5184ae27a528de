#!/usr/bin/env bash
# Saving against the disk, side by side in one run:
#   bench/editor/save.sh BUILD_DIR [SIZE_MB] [REPETITIONS]
# floor: cat FILE >/dev/null; cp FILE TMP; sync TMP; mv TMP COPY
# wexa open+F3: opening the file and leaving (what the save is added to)
# wexa open+F2+F3: the same with a save (new file, flushed, renamed)
# Prints wall seconds per run and min/median per case, and the ratio of
# the medians to the floor.
set -euo pipefail
build=${1:?build folder}
mb=${2:-100}
reps=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c "
import sys
line = ('Zeile mit Text ' * 6)[:79] + '\n'
with open(sys.argv[1], 'w') as f:
    for _ in range(int(sys.argv[2]) * 1024 * 1024 // 80): f.write(line)
" "$work/file.txt" "$mb"
mkdir -p "$work/root"
printf 'key F2\nkey F3\n' >"$work/save.script"
printf 'key F3\n' >"$work/quit.script"
sync

secs() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
floor() { cat "$work/file.txt" >/dev/null; cp "$work/file.txt" "$work/tmp.txt"; sync "$work/tmp.txt"; mv "$work/tmp.txt" "$work/copy.txt"; }
wexa() { PM_BACKEND=headless PM_ROOT="$work/root" HOME="$work/root" PM_SCRIPT="$work/$1.script" "$build/bin/wexa" "$work/file.txt"; }

printf 'file: %d bytes, %d repetitions\n' "$(stat -c %s "$work/file.txt")" "$reps"
: >"$work/all.txt"
for r in $(seq "$reps"); do
    echo "floor $(secs floor)" >>"$work/all.txt"
    echo "open+F3 $(secs wexa quit)" >>"$work/all.txt"
    echo "open+F2+F3 $(secs wexa save)" >>"$work/all.txt"
done
python3 - "$work/all.txt" <<'PY'
import sys, statistics, collections
runs = collections.defaultdict(list)
for l in open(sys.argv[1]):
    label, s = l.split()
    runs[label].append(float(s))
med = {k: statistics.median(v) for k, v in runs.items()}
for k, v in runs.items():
    print(f"{k:12} min {min(v):.3f} s  median {med[k]:.3f} s  ({' '.join(f'{x:.3f}' for x in v)})")
print(f"open+F2+F3 / floor (medians): {med['open+F2+F3'] / med['floor']:.2f}")
print(f"save alone (open+F2+F3 - open+F3) / floor: {(med['open+F2+F3'] - med['open+F3']) / med['floor']:.2f}")
PY
