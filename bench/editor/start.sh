#!/usr/bin/env bash
# Start-up of wexa against reading a file, side by side in one run:
#   bench/editor/start.sh BUILD_DIR [REPETITIONS] [SIZE_MB]
#   BEFORE=OTHER_BUILD_DIR ...   also runs that build's program each round
# Each round runs one after the other (the builds taking turns to go first):
#   cat         cat FILE >/dev/null (the file is in the page cache)
#   start       bin/wexa headless without a file, with a script that leaves
#               (F3) as soon as the first frame is painted: loading the
#               program and its libraries, the first frame, the exit
#   open+exit   the same with FILE (SIZE_MB, default 100, of 80-byte lines)
# Wall and CPU time (user + system) per run come from the kernel's
# accounting of the child. Prints the shared libraries each build's program
# loads, min/median per case and the ratios of min and median to cat's.
set -euo pipefail
build=${1:?build folder}
reps=${2:-20}
mb=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"
printf 'key F3\n' >"$work/quit.script"
for b in "$build" ${BEFORE:+"$BEFORE"}; do
    echo "$b/bin/wexa loads $(ldd "$b/bin/wexa" | grep -c '=>') shared libraries"
done
python3 - "$work" "$reps" "$mb" "$build" "${BEFORE:-}" <<'PY'
import os, sys, time, statistics, collections, subprocess

work, reps, mb, build, before = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
builds = [("", build)] + ([("before ", before)] if before else [])
env = dict(os.environ, PM_BACKEND="headless", PM_ROOT=f"{work}/root", HOME=f"{work}/root",
           PM_SCRIPT=f"{work}/quit.script")
path = f"{work}/file.txt"
line = ("Zeile mit Umlauten äöü und etwas Text, bis die Zeile achtzig Bytes lang ist" + "x" * 80)
line = line.encode()[:78] + b"\r\n"
with open(path, "wb") as f:
    block = line * (1 << 14)
    left = mb << 20
    while left > 0:
        f.write(block[:left])
        left -= len(block)

def run(argv):
    t0 = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed: status {status}")
    return wall, ru.ru_utime + ru.ru_stime

run(["cat", path])
runs = collections.defaultdict(list)
for r in range(reps):
    runs["cat"].append(run(["cat", path]))
    for label, b in (builds if r % 2 == 0 else builds[::-1]):
        runs[label + "start"].append(run([f"{b}/bin/wexa"]))
        runs[label + "open+exit"].append(run([f"{b}/bin/wexa", path]))
print(f"\n{os.path.getsize(path)} bytes ({mb} MB), {reps} rounds")
print(f"{'':18} {'wall min':>9} {'median':>8} {'/cat':>11}   {'CPU min':>8} {'median':>8} {'/cat min med':>13}")
cw = [w for w, _ in runs["cat"]]
cc = [c for _, c in runs["cat"]]
for label, v in runs.items():
    w = [x for x, _ in v]
    c = [x for _, x in v]
    print(f"{label:18} {min(w) * 1000:7.1f}ms {statistics.median(w) * 1000:6.1f}ms "
          f"{min(w) / min(cw):5.1f} {statistics.median(w) / statistics.median(cw):5.1f}   "
          f"{min(c) * 1000:6.1f}ms {statistics.median(c) * 1000:6.1f}ms "
          f"{min(c) / max(min(cc), 1e-3):6.1f} {statistics.median(c) / max(statistics.median(cc), 1e-3):6.1f}")
PY
