#!/usr/bin/env bash
# Stream switch time and memory of the application's engine against a bare libmpv program, in
# the same run, on loopback: a local HLS stream and a progressive .ts alternate.
# Usage: bench/media/run.sh [build folder] [switches]   (build bench_media_switch and
# bench_bare_switch first). Target: our median switch ≤ bare median + 50 ms per stream kind;
# resident memory after the last switch within 10 % of after 5.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/dev}"
switches="${2:-50}"
work="$(mktemp -d)"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:55
  Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

# 30 s of 640x360 video with sound: HLS in 2 s segments and one progressive transport stream.
source_args=(-f lavfi -i testsrc2=size=640x360:rate=25:duration=30 -f lavfi -i sine=frequency=440:duration=30
  -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac)
ffmpeg -v error "${source_args[@]}" -f hls -hls_time 2 -hls_playlist_type vod "$work/stream.m3u8"
ffmpeg -v error "${source_args[@]}" -f mpegts "$work/film.ts"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/film.ts" -o /dev/null -r 0-10 && break; sleep 0.1; done
hls="http://127.0.0.1:$port/stream.m3u8"
ts="http://127.0.0.1:$port/film.ts"

"$build/bench/media/bench_bare_switch" "$hls" "$ts" "$switches" > "$work/bare.txt" 2>/dev/null
"$build/bench/media/bench_media_switch" "$hls" "$ts" "$switches" > "$work/ours.txt" 2>/dev/null

python3 - "$work/bare.txt" "$work/ours.txt" "$hls" "$ts" "$switches" <<'PY'
import statistics, sys
bare_file, ours_file, hls, ts, switches = sys.argv[1:]
def read(path):
    times, rss = {hls: [], ts: []}, {}
    for line in open(path):
        parts = line.split()
        if parts[0] == "switch" and float(parts[3]) >= 0:
            times[parts[2]].append(float(parts[3]))
        elif parts[0] == "rss":
            rss[int(parts[1])] = int(parts[2])
    return times, rss
bare, bare_rss = read(bare_file)
ours, ours_rss = read(ours_file)
for name, url in (("HLS", hls), (".ts", ts)):
    b, o = statistics.median(bare[url]), statistics.median(ours[url])
    verdict = "ok" if o <= b + 50 else "OVER TARGET"
    print(f"{name:4} switch median: ours {o:.0f} ms, bare {b:.0f} ms, "
          f"difference {o - b:+.0f} ms, ratio {o / b:.2f} ({len(ours[url])} switches) {verdict}")
last = int(switches)
for label, rss in (("ours", ours_rss), ("bare", bare_rss)):
    growth = rss[last] / rss[5]
    print(f"{label} resident memory after 5: {rss[5] // 1024} MB, after {last}: {rss[last] // 1024} MB, "
          f"ratio {growth:.3f}" + ("" if label == "bare" else (" ok" if growth <= 1.10 else " OVER TARGET")))
PY
