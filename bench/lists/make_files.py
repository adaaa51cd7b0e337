#!/usr/bin/env python3
"""Makes a directory of COUNT empty files for list measurements.

Names are 8 to 20 characters of lower-case letters, digits, '-' and '_'
(so nearly all need an 8.3 alias), never starting with '-'; about one in fifty ends in a short
extension.  The names come from a fixed seed, so every run makes the same
directory.  A directory that already holds COUNT entries is left as it is.

usage: make_files.py DIRECTORY COUNT
"""
import os
import random
import stat
import sys

EXTENSIONS = [".txt", ".c", ".jpeg", ".md", ".tar.gz", ".h"]
ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789-_"


def names(count):
    rng = random.Random(count)
    seen = set()
    while len(seen) < count:
        length = rng.randint(8, 20)
        extension = ""
        if rng.randrange(50) == 0:
            extension = rng.choice(EXTENSIONS)
            length = max(8, length - len(extension))
        # A leading '-' would read as an option to the tools compared with.
        name = rng.choice(ALPHABET[:36]) + "".join(rng.choice(ALPHABET) for _ in range(length - 1)) + extension
        if name not in seen:
            seen.add(name)
            yield name


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    directory, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(directory, exist_ok=True)
    with os.scandir(directory) as entries:
        present = sum(1 for _ in entries)
    if present == count:
        return
    if present != 0:
        sys.exit(f"{directory} holds {present} entries, not {count}: remove it first")
    mode = stat.S_IFREG | 0o644
    for name in names(count):
        os.mknod(os.path.join(directory, name), mode)


if __name__ == "__main__":
    main()
