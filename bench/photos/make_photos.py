#!/usr/bin/env python3
"""Makes directories of camera photos for kivo's measurements, once.

A directory of COUNT files named as a camera names them,
IMG_YYYYMMDD_HHMMSS.jpg, on random dates from 2005 to 2026 (a second taken
twice gets _1, _2 as a phone does), every 25th file instead a long UTF-8
name of the kind people give the photos they keep.  Each file's
modification time is the moment its name says (read as UTC), and its size a
random 1.5 to 6.7 MB (4.1 MB on average: a million come to about 4.1 TB),
set by truncating, so that the files are sparse and take no data blocks.
The names, dates and sizes come from a fixed seed, so every run makes the
same directory.  A stamp file beside the directory (DIRECTORY.made) says it
is complete; a directory without one is refused rather than trusted.

usage: make_photos.py DIRECTORY COUNT [--jobs N]
"""
import argparse
import calendar
import multiprocessing
import os
import random
import sys
import time

START = calendar.timegm((2005, 1, 1, 0, 0, 0))
END = calendar.timegm((2026, 12, 31, 23, 59, 59))
PLACES = ["Köln", "Zürich", "Kraków", "São Paulo", "Ærø", "Łódź", "Reykjavík", "Málaga", "Tōkyō", "Île de Ré",
          "Göteborg", "Niš", "Çeşme", "Brașov"]
WHAT = ["Sonnenuntergang am Strand", "Geburtstag der Großmutter", "première neige", "vue du balcon",
        "пикник у реки", "花見 の 写真", "café com os amigos", "żagle na jeziorze", "Hochzeit – Tanz",
        "fjällvandring dag", "la cena di Natale", "mañana en el mercado"]


def photos(count):
    """(name, mtime, size) for each file, in the order made."""
    rng = random.Random(20070101 + count)
    seen = set()
    for i in range(count):
        when = rng.randrange(START, END)
        size = rng.randrange(1_500_000, 6_700_000)
        if i % 25 == 24:
            stem = f"{rng.choice(WHAT)} in {rng.choice(PLACES)}, {rng.randrange(1, 28)}. Tag ({i:07d})"
        else:
            t = time.gmtime(when)
            stem = f"IMG_{t.tm_year:04d}{t.tm_mon:02d}{t.tm_mday:02d}_{t.tm_hour:02d}{t.tm_min:02d}{t.tm_sec:02d}"
        name = stem + ".jpg"
        taken = 0
        while name in seen:
            taken += 1
            name = f"{stem}_{taken}.jpg"
        seen.add(name)
        yield name, when, size


def make(job):
    directory, chunk = job
    for name, when, size in chunk:
        fd = os.open(os.path.join(directory, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644)
        try:
            os.ftruncate(fd, size)
            os.utime(fd, ns=(when * 10**9, when * 10**9))
        finally:
            os.close(fd)
    return len(chunk)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().splitlines()[-1])
    parser.add_argument("directory")
    parser.add_argument("count", type=int)
    parser.add_argument("--jobs", type=int, default=8)
    options = parser.parse_args()
    directory = options.directory.rstrip("/")
    stamp = directory + ".made"
    if os.path.exists(stamp):
        with open(stamp) as f:
            if f.read().strip() == str(options.count):
                return
        sys.exit(f"{directory} was made with another count: remove it and {stamp} first")
    os.makedirs(directory, exist_ok=True)
    if any(True for _ in os.scandir(directory)):
        sys.exit(f"{directory} is not empty and has no {stamp}: remove it first")
    all_photos = list(photos(options.count))
    step = 5000
    jobs = [(directory, all_photos[i : i + step]) for i in range(0, len(all_photos), step)]
    with multiprocessing.Pool(options.jobs) as pool:
        made = sum(pool.imap_unordered(make, jobs))
    with open(stamp, "w") as f:
        f.write(f"{made}\n")


if __name__ == "__main__":
    main()
