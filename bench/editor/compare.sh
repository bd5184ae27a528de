#!/usr/bin/env bash
# Whole-program figures for wexa, side by side with vim in one run:
#   bench/editor/compare.sh BUILD_DIR [SIZE_MB]
# wexa starts headless on a file, saves it with F2 and leaves with F3; vim
# reads the same file, writes a copy and quits. Also: start-up to the first
# painted frame without a file. Prints seconds and peak memory (KiB).
#
# Opening against reading, side by side in one run:
#   bench/editor/compare.sh --open BUILD_DIR [REPETITIONS] [SIZES_MB]
#   BEFORE=OTHER_BUILD_DIR ...   also runs that build's programs each round
# For each size (default "100 1024") and for lines of the engine's corpus
# (about 53 bytes, CR LF, umlauts) and of about a megabyte, each round runs
# one after the other:
#   cat         cat FILE >/dev/null (the file is in the page cache)
#   start       bin/wexa headless without a file, with a script that leaves
#               (F3) as soon as the first frame is painted: loading the
#               program and its libraries, the first frame, the exit
#   fresh       bin/mle_tool fresh FILE: only takes and touches the memory
#               the import's chunks fill (the floor the kernel sets)
#   cat+fresh   cat and fresh of the same round added: what any program
#               pays that reads the file into memory of its own
#   import      bin/mle_tool import FILE: the text engine reads the file in
#               the editor's blocks (the whole process)
#   open+exit   bin/wexa FILE headless with a script that leaves (F3) as soon
#               as the first frame is painted: open, first frame, exit
#   desktop     with DESKTOP=1 and a display (scripts/xvfb-run-wm.sh): wexa
#               FILE on the desktop backend with a new profile, F3 sent by
#               xdotool half a second after its first window is there (the
#               key waits for the load); its CPU time counts, its wall time
#               holds the wait
# Wall and CPU time (user + system, all threads) per run come from the
# kernel's accounting of the child. Prints min/median per case and the
# ratios of each case's min and median to cat's, after the number of shared
# libraries each build's program loads; then, per build, open+exit's CPU
# min and median over cat+fresh's.
set -euo pipefail
if [[ ${1:-} == --open ]]; then
    build=${2:?build folder}
    reps=${3:-5}
    sizes=${4:-100 1024}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/root"
    printf 'key F3\n' >"$work/quit.script"
    for b in "$build" ${BEFORE:+"$BEFORE"}; do
        echo "$b/bin/wexa loads $(ldd "$b/bin/wexa" | grep -c '=>') shared libraries"
    done
    # shellcheck disable=SC2086
    python3 - "$work" "$reps" "$build" "${BEFORE:-}" $sizes <<'PY'
import os, sys, time, statistics, collections, subprocess, tempfile, shutil

work, reps, build, before = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
sizes = [int(s) for s in sys.argv[5:]]
builds = [("", build)] + ([("before ", before)] if before else [])
env = dict(os.environ, PM_BACKEND="headless", PM_ROOT=f"{work}/root", HOME=f"{work}/root",
           PM_SCRIPT=f"{work}/quit.script")

desktop = os.environ.get("DESKTOP") == "1" and os.environ.get("DISPLAY")
desktop_env = {k: v for k, v in env.items() if k not in ("PM_SCRIPT", "PM_BACKEND")}

def run(argv, on_desktop=False):
    t0 = time.monotonic()
    e = env
    if on_desktop:
        # A profile of its own each time, as on a first start.
        root = tempfile.mkdtemp(dir=work)
        e = dict(desktop_env, PM_ROOT=root, HOME=root)
    p = subprocess.Popen(argv, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if on_desktop:
        wid = []
        while not wid and p.poll() is None and time.monotonic() - t0 < 60:
            time.sleep(0.02)
            wid = subprocess.run(["xdotool", "search", "--pid", str(p.pid)], capture_output=True,
                                 text=True).stdout.split()
        if not wid:
            p.kill()
            sys.exit(f"{' '.join(argv)}: no window (status {p.wait()})")
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--window", wid[-1], "F3"], stderr=subprocess.DEVNULL)
        # The program ends on the press; xdotool then fails on the window
        # that went away before its release, and the server would keep F3
        # held down and repeat it into the next run's window.
        subprocess.run(["xdotool", "keyup", "F3"], stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed: status {status}")
    if on_desktop:
        shutil.rmtree(root)
    return wall, ru.ru_utime + ru.ru_stime

for mb in sizes:
    for kind in ("short", "long"):
        path = f"{work}/file.txt"
        gen = [f"{build}/bin/mle_tool", "generate", path, str(mb)] + (["long"] if kind == "long" else [])
        subprocess.run(gen, check=True)
        run(["cat", path])
        runs = collections.defaultdict(list)
        for r in range(reps):
            runs["cat"].append(run(["cat", path]))
            runs["fresh"].append(run([f"{build}/bin/mle_tool", "fresh", path]))
            runs["cat+fresh"].append(tuple(a + b for a, b in zip(runs["cat"][-1], runs["fresh"][-1])))
            # The builds take turns to go first: a run may find the memory
            # the one before it gave back still at hand.
            for label, b in (builds if r % 2 == 0 else builds[::-1]):
                runs[label + "start"].append(run([f"{b}/bin/wexa"]))
                runs[label + "import"].append(run([f"{b}/bin/mle_tool", "import", path]))
                runs[label + "open+exit"].append(run([f"{b}/bin/wexa", path]))
                if desktop:
                    runs[label + "desktop"].append(run([f"{b}/bin/wexa", path], on_desktop=True))
        print(f"\n{os.path.getsize(path)} bytes ({mb} MB, {kind} lines), {reps} rounds")
        print(f"{'':18} {'wall min':>9} {'median':>8} {'/cat':>11}   {'CPU min':>8} {'median':>8} {'/cat min med':>13}")
        cw = [w for w, _ in runs["cat"]]
        cc = [c for _, c in runs["cat"]]
        for label, v in runs.items():
            w = [x for x, _ in v]
            c = [x for _, x in v]
            print(f"{label:18} {min(w):8.3f}s {statistics.median(w):7.3f}s "
                  f"{min(w) / min(cw):5.1f} {statistics.median(w) / statistics.median(cw):5.1f}   "
                  f"{min(c):7.3f}s {statistics.median(c):7.3f}s "
                  f"{min(c) / min(cc):6.1f} {statistics.median(c) / statistics.median(cc):6.1f}")
        fc = [c for _, c in runs["cat+fresh"]]
        for label, _ in builds:
            c = [x for _, x in runs[label + "open+exit"]]
            print(f"{label}open+exit CPU over cat+fresh: {min(c) / min(fc):.1f} min, "
                  f"{statistics.median(c) / statistics.median(fc):.1f} median")
        os.unlink(path)
PY
    exit 0
fi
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
