#!/usr/bin/env bash
# Guide conversion benchmark: guide-convert against a count-only expat pass over the same .gz
# (the floor) and against Python's xml.etree iterparse doing the same conversion.
#
# usage: bench/guide/run.sh [BUILD_DIR]   (default build/guide; builds guide-convert and
#        guide-expat-floor there). Work files go to $GUIDE_BENCH_DIR (default
#        /tmp/tavio-guide-bench); RUNS (default 5) runs per native tool, the best one counts.
#
# The guide is generated twice: 2,000 channels x 7 days (about 200 MB, 27 MB gzip) and the same
# for 14 days, so the document doubles while a window's output stays the same size. Prints CPU
# seconds (user + system, steadier than wall time on a shared machine), wall seconds, peak RSS,
# the ratios, and whether guide-convert's output is byte-identical to the Python baseline's.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/guide}"
work="${GUIDE_BENCH_DIR:-/tmp/tavio-guide-bench}"
runs="${RUNS:-5}"
mkdir -p "$work"

cmake --build "$build" --target guide-convert guide-expat-floor >/dev/null
convert="$(find "$build" -type f -name guide-convert -perm -u+x | head -n1)"
floor="$(find "$build" -type f -name guide-expat-floor -perm -u+x | head -n1)"

generate() {  # days -> path of the .gz
  local file="$work/guide-$1d.xml"
  if [[ ! -s "$file.gz" ]]; then
    python3 "$here/gen_xmltv.py" 2000 "$1" 24 20240601 >"$file"
    gzip -kf "$file"
  fi
  echo "$file.gz"
}

# "<cpu seconds> <wall seconds> <peak KiB>" of the run with the least CPU time; stdout of the
# last run is left in $work/out.tmp.
measure() {
  local count="$1"
  shift
  local best="" line=""
  for _ in $(seq "$count"); do
    /usr/bin/time -f "%U %S %e %M" -o "$work/time.txt" "$@" >"$work/out.tmp"
    read -r user system wall kib <"$work/time.txt"
    local cpu
    cpu=$(awk "BEGIN{printf \"%.2f\", $user + $system}")
    if [[ -z "$best" ]] || awk "BEGIN{exit !($cpu < $best)}"; then
      best=$cpu
      line="$cpu $wall $kib"
    fi
  done
  echo "$line"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

start=1717200000  # 2024-06-01 00:00 UTC, the generator's first day
declare -A windows=(
  ["7h"]="$((start + 3 * 86400 + 18 * 3600)) $((start + 3 * 86400 + 25 * 3600))"
  ["48h"]="$((start + 2 * 86400)) $((start + 4 * 86400))"
)

printf "%-4s %-4s | %-17s | %-17s | %-17s | %-8s %-8s | %-8s %-8s %-8s | %s\n" guide win \
  "floor cpu/wall s" "ours cpu/wall s" "python cpu/wall s" ours/flr py/ours flr_MB ours_MB py_MB \
  "output vs python"
for days in 7 14; do
  gz="$(generate "$days")"
  read -r floor_cpu floor_wall floor_kb < <(measure "$runs" "$floor" "$gz")
  for window in 7h 48h; do
    read -r from to <<<"${windows[$window]}"
    read -r ours_cpu ours_wall ours_kb < <(measure "$runs" "$convert" "$gz" "$from" "$to")
    cp "$work/out.tmp" "$work/ours-$days-$window.json"
    read -r py_cpu py_wall py_kb < <(measure 1 python3 "$here/iterparse_convert.py" "$gz" "$from" "$to")
    cp "$work/out.tmp" "$work/python-$days-$window.json"
    if cmp -s "$work/ours-$days-$window.json" "$work/python-$days-$window.json"; then
      same="identical, $(stat -c %s "$work/ours-$days-$window.json") bytes"
    else
      same="DIFFERENT"
    fi
    printf "%-4s %-4s | %7s / %7s | %7s / %7s | %7s / %7s | %-8s %-8s | %-8d %-8d %-8d | %s\n" \
      "${days}d" "$window" "$floor_cpu" "$floor_wall" "$ours_cpu" "$ours_wall" "$py_cpu" "$py_wall" \
      "$(ratio "$ours_cpu" "$floor_cpu")" "$(ratio "$py_cpu" "$ours_cpu")" \
      $((floor_kb / 1024)) $((ours_kb / 1024)) $((py_kb / 1024)) "$same"
  done
done
for days in 7 14; do
  printf "guide %2sd: %s MB XML, %s MB gzip\n" "$days" \
    "$(awk "BEGIN{printf \"%.0f\", $(stat -c %s "$work/guide-${days}d.xml") / 1e6}")" \
    "$(awk "BEGIN{printf \"%.0f\", $(stat -c %s "$work/guide-${days}d.xml.gz") / 1e6}")"
done
