#!/usr/bin/env bash
# Whole-program figures of the editing control's text engine beside cat,
# grep and sed on the same files, in one run:
#   compare.sh [--smoke|--big] [MLE_TOOL]
# --smoke: one 10 MB file (the CI's pass); default: 100 MB; --big: 100 MB
# and 1 GB. Files are made in /tmp and removed afterwards.
set -euo pipefail
mode=normal
case "${1:-}" in --smoke|--big) mode=${1#--}; shift ;; esac
tool=${1:-$(dirname "$0")/../../build/bench/bin/mle_tool}
case $mode in smoke) sizes=(10) ;; big) sizes=(100 1024) ;; *) sizes=(100) ;; esac

ns() { date +%s%N; }
# Best of three wall-clock runs of a command, in seconds, its output to
# /dev/null, or with OUT=file to a file: grep stops at the first match when
# it sees that its output is discarded, so grep -c writes its count to a file.
out=$(mktemp /tmp/mle-bench-out-XXXXXX)
best() {
  local b="" dest=${OUT:-/dev/null}
  for _ in 1 2 3; do
    local a; a=$(ns); "$@" >"$dest"; local e=$(( $(ns) - a ))
    if [[ -z $b || $e -lt $b ]]; then b=$e; fi
  done
  awk -v n="$b" 'BEGIN { printf "%.4f", n / 1e9 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

for mb in "${sizes[@]}"; do
  f=$(mktemp /tmp/mle-bench-XXXXXX.txt)
  trap 'rm -f "$f"' EXIT
  "$tool" generate "$f" "$mb"
  cat "$f" >/dev/null
  t_cat=$(best cat "$f")
  t_grep=$(OUT=$out best grep -c Zorquel "$f")
  t_sed_rare=$(best sed 's/Zorquel/Wexapad/g' "$f")
  if [[ $mb -le 100 ]]; then t_sed_common=$(best sed 's/e/E/g' "$f"); else t_sed_common=0; fi
  declare -A m=()
  while read -r k v; do m[$k]=$v; done < <("$tool" measure "$f")
  echo "== $mb MB =="
  printf '%-34s %10s   %s\n' "cat FILE >/dev/null" "$t_cat s" ""
  printf '%-34s %10s   %s\n' "grep -c WORD" "$t_grep s" ""
  printf '%-34s %10s   %s\n' "sed s/WORD/X/g" "$t_sed_rare s" ""
  printf '%-34s %10s   %s\n' "sed s/e/E/g" "$t_sed_common s" ""
  printf '%-34s %10s   %s\n' "import (57,344-byte blocks)" "${m[import_s]} s" "$(ratio "${m[import_s]}" "$t_cat") x cat (target <= 10)"
  printf '%-34s %10s   %s\n' "resident memory / file size" "${m[rss_ratio]}" "(target <= 1.1)"
  printf '%-34s %10s   %s\n' "export" "${m[export_gbs]} GB/s" "(target >= 8)"
  printf '%-34s %10s   %s\n' "insert 1 char: median / p99.9" "${m[insert_median_us]} us" "${m[insert_p999_us]} us (targets 1 / 20)"
  printf '%-34s %10s   %s\n' "delete 1 char: median / p99.9" "${m[delete_median_us]} us" "${m[delete_p999_us]} us (targets 1 / 20)"
  printf '%-34s %10s   %s\n' "line -> position (median)" "${m[line_to_pos_median_us]} us" "(target <= 1)"
  printf '%-34s %10s   %s\n' "position -> line (median)" "${m[pos_to_line_median_us]} us" "(target <= 1)"
  printf '%-34s %10s   %s\n' "search word (case)" "${m[search_s]} s" "$(ratio "${m[search_s]}" "$t_grep") x grep -c (target <= 1), ${m[search_matches]} matches"
  printf '%-34s %10s   %s\n' "search word (no case)" "${m[search_nocase_s]} s" "$(ratio "${m[search_nocase_s]}" "$t_grep") x grep -c"
  printf '%-34s %10s   %s\n' "replace-all rare word" "${m[replace_rare_s]} s" "$(ratio "${m[replace_rare_s]}" "$t_cat") x cat (target <= 3), ${m[replace_rare_matches]} matches"
  printf '%-34s %10s   %s\n' "replace-all letter e" "${m[replace_common_s]} s" "$(ratio "${m[replace_common_s]}" "$t_sed_common") x sed (target < 1), ${m[replace_common_matches]} matches"
  printf '%-34s %10s   %s\n' "status poll (5 a second)" "${m[status_poll_us]} us" "${m[status_poll_core_pct]} % of a core (target < 0.01)"
  rm -f "$f"
done
rm -f "$out"
