#!/bin/sh
# Writes VERSION into the version field of a tavio executable (in place, same size).
# usage: stamp-version.sh EXECUTABLE VERSION
set -eu
executable=$1
version=$2
marker='TAVIO-VERSION='
field_bytes=64
case $version in
  '' | *[!0-9A-Za-z.-]*) echo "stamp-version: not a version: $version" >&2; exit 2 ;;
esac
room=$((field_bytes - ${#marker} - 1))
[ "${#version}" -le "$room" ] || { echo "stamp-version: version longer than $room characters" >&2; exit 2; }
offsets=$(LC_ALL=C grep -obUa "$marker" "$executable" | cut -d: -f1)
count=$(printf '%s\n' "$offsets" | grep -c . || true)
[ "$count" -eq 1 ] || { echo "stamp-version: expected one version field in $executable, found $count" >&2; exit 1; }
start=$((offsets + ${#marker}))
# The version, then NUL bytes to the end of the field.
{ printf '%s' "$version"; head -c $((room + 1 - ${#version})) /dev/zero; } |
  dd of="$executable" bs=1 seek="$start" conv=notrunc status=none
