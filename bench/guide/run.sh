#!/usr/bin/env bash
# Guide conversion benchmark: guide-convert against a count-only expat pass over the same .gz
# (the floor) and against Python's xml.etree iterparse doing the same conversion.
#
# usage: bench/guide/run.sh [BUILD_DIR]   (default build/guide; builds guide-convert and
#        guide-expat-floor there). Work files go to $GUIDE_BENCH_DIR (default /tmp/tavio-guide-bench).
# Prints seconds (best of $RUNS runs) and peak RSS per tool, the ratios, and whether the outputs
# match. The guide is generated twice: 2,000 channels x 7 days, and the same for 14 days (the
# document doubles, the window's output does not).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/guide}"
work="${GUIDE_BENCH_DIR:-/tmp/tavio-guide-bench}"
runs="${RUNS:-3}"
mkdir -p "$work"

cmake --build "$build" --target guide-convert guide-expat-floor >/dev/null
convert="$(find "$build" -type f -name guide-convert -perm -u+x | head -n1)"
floor="$(find "$build" -type f -name guide-expat-floor -perm -u+x | head -n1)"

generate() {  # days
  local file="$work/guide-$1d.xml"
  if [[ ! -s "$file.gz" ]]; then
    python3 "$here/gen_xmltv.py" 2000 "$1" 24 20240601 >"$file"
    gzip -kf "$file"
  fi
  echo "$file.gz"
}

# Best wall time and the peak RSS of that run: "<seconds> <KiB>".
measure() {
  local best="" rss=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/out.tmp"
    read -r seconds kib <"$work/time.txt"
    if [[ -z "$best" ]] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds rss=$kib; fi
  done
  echo "$best $rss"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

start=1717200000  # 2024-06-01 00:00 UTC, the generator's first day
declare -A windows=(
  ["7h"]="$((start + 3 * 86400 + 18 * 3600)) $((start + 3 * 86400 + 25 * 3600))"
  ["48h"]="$((start + 2 * 86400)) $((start + 4 * 86400))"
)

printf "%-5s %-6s %10s %10s %10s %9s %9s %10s %10s %10s %s\n" guide window floor_s ours_s python_s \
  ours/flr py/ours floor_MB ours_MB python_MB output
for days in 7 14; do
  gz="$(generate "$days")"
  read -r floor_s floor_kb < <(measure "$floor" "$gz")
  for window in 7h 48h; do
    read -r from to <<<"${windows[$window]}"
    read -r ours_s ours_kb < <(measure "$convert" "$gz" "$from" "$to")
    cp "$work/out.tmp" "$work/ours-$days-$window.json"
    read -r py_s py_kb < <(RUNS=1 measure python3 "$here/iterparse_convert.py" "$gz" "$from" "$to")
    cp "$work/out.tmp" "$work/python-$days-$window.json"
    if cmp -s "$work/ours-$days-$window.json" "$work/python-$days-$window.json"; then
      same="identical ($(stat -c %s "$work/ours-$days-$window.json") bytes)"
    else
      same="DIFFERENT"
    fi
    printf "%-5s %-6s %10s %10s %10s %9s %9s %10d %10d %10d %s\n" "${days}d" "$window" "$floor_s" \
      "$ours_s" "$py_s" "$(ratio "$ours_s" "$floor_s")" "$(ratio "$py_s" "$ours_s")" \
      $((floor_kb / 1024)) $((ours_kb / 1024)) $((py_kb / 1024)) "$same"
  done
done
echo "sizes: $(ls -la "$work"/guide-7d.xml "$work"/guide-7d.xml.gz | awk '{printf "%s %.0f MB; ", $9, $5/1e6}')"
