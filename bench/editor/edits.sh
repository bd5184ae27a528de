#!/usr/bin/env bash
# What a user does with a big text, each beside a tool that goes through the
# same bytes, side by side in one run:
#   bench/editor/edits.sh BUILD_DIR [SIZES_MB] [REPETITIONS]
# Each round runs wexa headless (PM_SCRIPT) on a file of 80-byte lines:
#   open          open, then F3                         beside  cat FILE
#   goto end      Alt+I to the last line                beside  wc -l FILE
#   find, none    Alt+S for a word that is not there    beside  grep -c WORD FILE
#   replace all   Alt+S, "Alle ersetzen" of a word      beside  sed s/W/V/g FILE
#   + undo        the same, then Alt+Backspace
#   copy+paste    Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V      beside  cat FILE FILE
#   + undo        the same, then Alt+Backspace
# Every wexa case is a whole run; its "edit" is its median less the open's
# median (what the edit itself costs). The tools write to a file in the
# work folder. Wall and CPU time (user + system) and the peak resident
# memory come from the kernel's accounting of each run. Prints min/median
# per case, the ratio of the medians to the tool's, and the peak memory over
# the file's size.
#   SIZES_MB: sizes separated by blanks, e.g. "100 1024" (default 100; the
#   gigabyte runs never belong in CI)
set -euo pipefail
build=${1:?build folder}
sizes=${2:-100}
reps=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"

python3 - "$work" "$reps" "$build" $sizes <<'PY'
import os, sys, time, statistics, subprocess

work, reps, build = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sizes = [int(s) for s in sys.argv[4:]]
wexa = os.path.join(build, "bin", "wexa")
env = dict(os.environ, PM_BACKEND="headless", PM_ROOT=f"{work}/root", HOME=f"{work}/root")

find = "key alt+s\nexpect-window Text suchen und ersetzen\ntype {}\n"
cases = [
    ("open", "", ["cat", "{f}"]),
    ("goto end", "key alt+i\ntype {last}\nkey Enter\n", ["wc", "-l", "{f}"]),
    ("find, none", find.format("Nirgendwo") + "key Enter\nexpect-window Gesuchter Satz nicht gefunden.\n"
     "key Enter\nkey Escape\n", ["grep", "-c", "Nirgendwo", "{f}"]),
    ("replace all", find.format("Fuchs") + "click-id 902\ntype Wolf\nclick-id 1\nclick-id 904\n"
     "expect-window Alle Fundstellen ersetzt.\nkey Enter\nkey Escape\n", ["sed", "s/Fuchs/Wolf/g", "{f}"]),
    ("replace all+undo", find.format("Fuchs") + "click-id 902\ntype Wolf\nclick-id 1\nclick-id 904\n"
     "expect-window Alle Fundstellen ersetzt.\nkey Enter\nkey Escape\nkey alt+Backspace\n",
     ["sed", "s/Fuchs/Wolf/g", "{f}"]),
    ("copy+paste", "key ctrl+a\nkey ctrl+c\nkey ctrl+End\nkey ctrl+v\n", ["cat", "{f}", "{f}"]),
    ("copy+paste+undo", "key ctrl+a\nkey ctrl+c\nkey ctrl+End\nkey ctrl+v\nkey alt+Backspace\n",
     ["cat", "{f}", "{f}"]),
]

def make_file(path, mb):
    line = b"%08d Der schnelle braune Fuchs springt ueber den faulen Hund und noch mehr Text"
    n = mb * 1024 * 1024 // 80
    with open(path, "wb") as f:
        for start in range(0, n, 100000):
            f.write(b"".join((line % i)[:79] + b"\n" for i in range(start, min(n, start + 100000))))
    return n

def run(argv, out):
    """Wall and CPU seconds and peak memory (KB) of one run."""
    t0 = time.monotonic()
    with open(out, "wb") as o:
        p = subprocess.Popen(argv, env=env, stdout=o, stderr=subprocess.PIPE)
        _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    if os.waitstatus_to_exitcode(status) not in (0, 1) or (argv[0] == wexa and status != 0):
        sys.exit(f"{' '.join(argv)}: status {status} {err}")
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss

def mm(v):
    return min(v), statistics.median(v)

for mb in sizes:
    f = f"{work}/text-{mb}.txt"
    lines = make_file(f, mb)
    subprocess.run(["cat", f], stdout=subprocess.DEVNULL, check=True)
    got = {name: {"w": [], "c": [], "tw": [], "tc": [], "kb": 0} for name, _, _ in cases}
    for _ in range(reps):
        for name, steps, tool in cases:
            script = f"{work}/script.txt"
            with open(script, "w") as s:
                s.write("wait 100\n" + steps.format(last=lines) + "key F3\n")
            env["PM_SCRIPT"] = script
            w, c, kb = run([wexa, f], "/dev/null")
            del env["PM_SCRIPT"]
            tw, tc, _ = run([a.format(f=f) for a in tool], f"{work}/tool.out")
            g = got[name]
            g["w"].append(w)
            g["c"].append(c)
            g["tw"].append(tw)
            g["tc"].append(tc)
            g["kb"] = max(g["kb"], kb)
    print(f"== {mb} MB, {lines} lines, {reps} rounds: seconds min/median of whole runs; edit: the median less the"
          " open's median; x: edit over the tool's median")
    print(f"{'case':17} {'wall':>13} {'edit':>6} {'tool':>13} {'x':>5}   {'CPU':>13} {'edit':>6} {'tool':>13} {'x':>5}"
          f" {'peak/size':>9}  tool")
    ow, oc = statistics.median(got["open"]["w"]), statistics.median(got["open"]["c"])
    for name, _, tool in cases:
        g = got[name]
        w, c, tw, tc = mm(g["w"]), mm(g["c"]), mm(g["tw"]), mm(g["tc"])
        ew, ec = (w[1], c[1]) if name == "open" else (w[1] - ow, c[1] - oc)
        xw = ew / tw[1] if tw[1] > 0 else float("inf")
        xc = ec / tc[1] if tc[1] > 0 else float("inf")
        label = " ".join("FILE" if a == "{f}" else a for a in tool)
        print(f"{name:17} {w[0]:6.3f}/{w[1]:6.3f} {ew:6.3f} {tw[0]:6.3f}/{tw[1]:6.3f} {xw:5.1f}   "
              f"{c[0]:6.3f}/{c[1]:6.3f} {ec:6.3f} {tc[0]:6.3f}/{tc[1]:6.3f} {xc:5.1f} "
              f"{g['kb'] * 1024 / (mb << 20):9.2f}  {label}")
PY
