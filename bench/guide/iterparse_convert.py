#!/usr/bin/env python3
"""The guide conversion written the straightforward Python way (xml.etree iterparse), as the
baseline of the benchmark. usage: iterparse_convert.py FILE FROM TO > map.json"""
import gzip
import json
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timezone

EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def days_from_civil(year, month, day):
    year += (month - 1) // 12
    month = (month - 1) % 12 + 1
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month - 3 if month > 2 else month + 9) + 2) // 5 + day - 1
    day_of_era = year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year
    return era * 146097 + day_of_era - 719468


def xmltv_time(text):
    if text is None:
        return 0
    text = text.strip()
    if len(text.encode()) < 14 or not all("0" <= c <= "9" for c in text[:14]):
        return 0
    d = [int(text[0:4])] + [int(text[i:i + 2]) for i in range(4, 14, 2)]
    seconds = days_from_civil(d[0], d[1], d[2]) * 86400 + d[3] * 3600 + d[4] * 60 + d[5]
    zone = text[14:].strip()
    if len(zone.encode()) < 5:
        return seconds

    def pair(part):
        return int(part) if len(part) == 2 and part.isascii() and part.isdigit() else 0

    offset = pair(zone[1:3]) * 3600 + pair(zone[3:5]) * 60
    if zone[0] == "+":
        return seconds - offset
    if zone[0] == "-":
        return seconds + offset
    return seconds


def first_text(programme, tag):
    for element in programme.iter(tag):
        if element is programme:
            continue
        text = (element.text or "").strip()
        if text:
            return text
    return ""


def convert(path, from_ts, to_ts):
    with open(path, "rb") as probe:
        magic = probe.read(2)
    stream = gzip.open(path, "rb") if magic == b"\x1f\x8b" else open(path, "rb")
    guide = {}
    root = None
    with stream:
        for event, element in ET.iterparse(stream, events=("start", "end")):
            if root is None:
                root = element
            if event != "end" or element.tag != "programme":
                continue
            channel = (element.get("channel") or "").lower()
            start = xmltv_time(element.get("start"))
            stop = xmltv_time(element.get("stop"))
            if channel and stop >= from_ts and start < stop and start <= to_ts:
                guide.setdefault(channel, []).append(
                    {"s": start, "e": stop, "t": first_text(element, "title"),
                     "d": first_text(element, "desc")[:300]})
            root.clear()  # keep memory flat: drop everything read so far
    for entries in guide.values():
        entries.sort(key=lambda entry: entry["s"])
    return json.dumps(guide, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    sys.stdout.buffer.write(convert(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])).encode())
