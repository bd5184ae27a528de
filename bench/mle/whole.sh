#!/usr/bin/env bash
# Whole-text edits of the text engine (replace-all, select-all + delete, each
# with and without undo) beside cat on the same file, in one run:
#   whole.sh [--big] [MLE_TOOL] [REPS]
# default: 100 MB; --big: 100 MB and 1 GB (never in CI). Prints per edit the
# minimum and median of wall and CPU seconds (all threads) over REPS runs
# (default 3) and the peak resident memory over the file's size (the text
# itself is about 1.06 of it). KINDS="..." picks the edits.
set -euo pipefail
sizes=(100)
if [[ ${1:-} == --big ]]; then sizes=(100 1024); shift; fi
tool=${1:-$(dirname "$0")/../../build/bench/bin/mle_tool}
reps=${2:-3}
read -r -a kinds <<<"${KINDS:-replace_word replace_word_undo replace_e replace_e_undo delete_all delete_all_undo}"

stats() { # values... -> "min median"
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.4f %.4f", v[1], v[int((NR + 1) / 2)] }'
}

for mb in "${sizes[@]}"; do
  f=$(mktemp /tmp/mle-whole-XXXXXX.txt)
  trap 'rm -f "$f"' EXIT
  "$tool" generate "$f" "$mb"
  cat "$f" >/dev/null
  cw=(); cc=()
  for _ in $(seq "$reps"); do
    read -r w c < <( { /usr/bin/time -f "%e %U %S" cat "$f" >/dev/null; } 2>&1 | awk '{ print $1, $2 + $3 }')
    cw+=("$w"); cc+=("$c")
  done
  read -r cwmin cwmed <<<"$(stats "${cw[@]}")"
  read -r ccmin ccmed <<<"$(stats "${cc[@]}")"
  echo "== $mb MB: cat wall min/median $cwmin/$cwmed s, CPU $ccmin/$ccmed s"
  printf '%-18s %17s %17s %7s\n' edit "wall min/med s" "CPU min/med s" peak
  for k in "${kinds[@]}"; do
    ws=(); cs=(); peak=0
    for _ in $(seq "$reps"); do
      read -r _ w c pk _ < <("$tool" whole "$f" "$k")
      ws+=("$w"); cs+=("$c"); peak=$pk
    done
    read -r wmin wmed <<<"$(stats "${ws[@]}")"
    read -r cmin cmed <<<"$(stats "${cs[@]}")"
    printf '%-18s %8s/%-8s %8s/%-8s %7s\n' "$k" "$wmin" "$wmed" "$cmin" "$cmed" "$peak"
  done
  rm -f "$f"
done
