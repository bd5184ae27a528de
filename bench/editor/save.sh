#!/usr/bin/env bash
# Saving against the disk, side by side in one run:
#   bench/editor/save.sh BUILD_DIR [SIZES_MB] [REPETITIONS]
#   BEFORE="BUILD_DIR ..." bench/editor/save.sh ...   also runs those builds'
#                                                     wexa in the same rounds
#   LINES=long ...                                    lines of 100 KB instead
#                                                     of 80 bytes
# Each round runs, one after the other:
#   floor       cat FILE >/dev/null; cp FILE TMP; sync TMP; mv TMP COPY
#   open+F3     wexa opens the file and leaves (what the save is added to)
#   open+F2+F3  the same with a save (new file, flushed, renamed)
#   save alone  (a run with three saves (open, F2 three times, F3) less
#               open+F3 of the same round) / 3
#   fresh       bin/mle_tool fresh FILE: only takes and touches the memory
#               an import of the file fills
#   floor+fresh the floor and fresh of the same round added: the floor of a
#               program that holds the text in memory of its own
# Each build opens and saves a file of its own; the builds take turns to
# run first in a round. Wall time and CPU time
# (user + system, all threads and children) are taken per run from the
# kernel's accounting. Prints min/median per case and the ratio of
# each median to the floor's median of the same size; then, per build,
# open+F2+F3's wall median over floor+fresh's.
#   SIZES_MB: sizes separated by blanks, e.g. "100 1024" (default 100)
set -euo pipefail
build=${1:?build folder}
sizes=${2:-100}
reps=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"
printf 'key F2\nkey F3\n' >"$work/save.script"
printf 'key F3\n' >"$work/quit.script"
printf 'key F2\nkey F2\nkey F2\nkey F3\n' >"$work/save3.script"

python3 - "$work" "$reps" "${LINES:-short}" "$build" "${BEFORE:-}" $sizes <<'PY'
import os, sys, time, shutil, statistics, collections, subprocess

work, reps, kind, build, before = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
sizes = [int(s) for s in sys.argv[6:]]
builds = [("", build)] + [(os.path.basename(b.rstrip("/")) + " ", b) for b in before.split()]
env = dict(os.environ, PM_BACKEND="headless", PM_ROOT=f"{work}/root", HOME=f"{work}/root")

def make_file(path, mb):
    if kind == "long":
        line = (("Zeile mit Text " * 7000)[:102399] + "\n").encode()
    else:
        line = (("Zeile mit Text " * 6)[:79] + "\n").encode()
    n = mb * 1024 * 1024 // len(line)
    with open(path, "wb") as f:
        chunk = line * max(1, (1 << 20) // len(line))
        per = (1 << 20) // len(line) or 1
        while n >= per:
            f.write(chunk)
            n -= per
        f.write(line * n)

def run(argv):
    """Wall and CPU seconds of one run (the command's children included)."""
    t0 = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: status {status}")
    return wall, ru.ru_utime + ru.ru_stime

for mb in sizes:
    # Each build opens and saves a file of its own, so that every open reads
    # a file as that build's save left it (after the first round); the floor
    # reads the first build's.
    paths = [f"{work}/file{i}.txt" for i in range(len(builds))]
    make_file(paths[0], mb)
    for p in paths[1:]:
        shutil.copyfile(paths[0], p)
    os.sync()
    path = paths[0]
    floor = ["sh", "-c", f'cat "{path}" >/dev/null; cp "{path}" "{work}/tmp.txt"; sync "{work}/tmp.txt"; '
                         f'mv "{work}/tmp.txt" "{work}/copy.txt"']
    runs = collections.defaultdict(list)
    for r in range(reps):
        runs["floor"].append(run(floor))
        runs["fresh"].append(run([f"{build}/bin/mle_tool", "fresh", path]))
        runs["floor+fresh"].append(tuple(a + b for a, b in zip(runs["floor"][-1], runs["fresh"][-1])))
        # The builds take turns to go first: a save leaves the memory the
        # old file's cached pages held to the run after it, which on this
        # kind of machine may find it slow to take again.
        pairs = list(zip(builds, paths))
        for (label, b), p in (pairs if r % 2 == 0 else pairs[::-1]):
            wexa = f"{b}/bin/wexa"
            q = run(["env", f"PM_SCRIPT={work}/quit.script", wexa, p])
            s = run(["env", f"PM_SCRIPT={work}/save.script", wexa, p])
            runs[label + "open+F3"].append(q)
            runs[label + "open+F2+F3"].append(s)
            # Three saves in one run, less the run without one, over three.
            s3 = run(["env", f"PM_SCRIPT={work}/save3.script", wexa, p])
            runs[label + "save alone"].append(((s3[0] - q[0]) / 3, (s3[1] - q[1]) / 3))
    print(f"\n{os.path.getsize(path)} bytes ({mb} MB, {kind} lines), {reps} rounds")
    print(f"{'':24} {'wall min':>9} {'median':>8} {'/floor':>7}   {'CPU min':>8} {'median':>8} {'/floor':>7}")
    fw = statistics.median(w for w, _ in runs["floor"])
    fc = statistics.median(c for _, c in runs["floor"])
    for label, v in runs.items():
        w = [x for x, _ in v]
        c = [x for _, x in v]
        mw, mc = statistics.median(w), statistics.median(c)
        print(f"{label:24} {min(w):8.3f}s {mw:7.3f}s {mw / fw:7.2f}   {min(c):7.3f}s {mc:7.3f}s {mc / fc:7.2f}")
    ffw = statistics.median(w for w, _ in runs["floor+fresh"])
    for label, _ in builds:
        w = statistics.median(x for x, _ in runs[label + "open+F2+F3"])
        print(f"{label}open+F2+F3 wall median over floor+fresh: {w / ffw:.2f}")
    for p in paths:
        os.unlink(p)
PY
