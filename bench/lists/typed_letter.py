#!/usr/bin/env python3
"""A typed letter while a large directory's metadata is still being read, as
a user meets it: kivo on a pseudo-terminal of 100 x 30 (kivo_pty.py's screen
model), the first screen drawn, then one letter typed on the cursor's line;
the figure is the time from the keystroke to the letter on the screen (then
Esc takes it away).  On a second start the same with a letter typed over
the name of the first file (Down twice, Shift-Tab, a letter, Esc; the
profile must allow editing names, as the sample does).  On a third, /q and
Enter are typed as soon as the first screen is drawn: the time from the
keystroke to kivo's end.  Each binary given runs RUNS times, alternating,
on the same directory.

With --slow-statx-us every statx() kivo makes first sleeps that long
(slow_statx.c, preloaded; a C compiler builds it), as on NFS or a disk
waking up.  With --make COUNT the directory is first made of COUNT camera
photos by bench/photos/make_photos.py (IMG_YYYYMMDD_HHMMSS.jpg, every 25th
a long UTF-8 name, sparse sizes), unless it already was.

Every binary reads the same profile (--profile, by default the sample
profile, which shows the long-name view).

usage: typed_letter.py [--runs N] [--make COUNT] [--slow-statx-us US]
                       [--profile FILE] DIRECTORY KIVO [KIVO ...]
Prints, per binary, each run's figures and their medians ("reading" says
whether the status line still showed the read going on when the key was
sent); prints figures only and never fails on them.
"""
import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kivo_pty  # noqa: E402

def make_photos(directory, count):
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "photos", "make_photos.py")
    subprocess.run([sys.executable, maker, directory, str(count)], check=True)


def slow_statx_library(workdir):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_statx.c")
    library = os.path.join(workdir, "slow_statx.so")
    subprocess.run([os.environ.get("CC", "cc"), "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"],
                   check=True)
    return library


def first_screen(screen):
    return "files" in screen.text(0) and (screen.text(0).startswith("KIVO V1.10") or reading(screen))


def reading(screen):
    return screen.text(0).startswith("Reading")


def letter_shown(screen):
    return any("│ x " in screen.text(r) for r in range(4, kivo_pty.ROWS))


def ended_within(kivo, timeout):
    """Seconds until kivo ends, reading its output meanwhile."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        pid, _ = os.waitpid(kivo.pid, os.WNOHANG)
        if pid != 0:
            return time.monotonic() - start
        ready, _, _ = select.select([kivo.fd], [], [], 0.005)
        if ready:
            try:
                os.read(kivo.fd, 1 << 16)
            except OSError:
                pass
    return None


def start(binary, directory, environment):
    saved = dict(os.environ)
    os.environ.update(environment)
    try:
        kivo = kivo_pty.Kivo(binary, directory, ["-q"])
    finally:
        os.environ.clear()
        os.environ.update(saved)
    kivo.wait_for(first_screen, "the first screen")
    return kivo


def one_run(binary, directory, environment):
    """The letter (and Esc), the letter in a name, and /q, each on a start of its own."""
    figures = {}
    kivo = start(binary, directory, environment)
    try:
        figures["reading"] = reading(kivo.screen)
        figures["letter_s"] = kivo.step(b"x", letter_shown, "the typed letter")
        kivo.step(b"\x1b", lambda s: not letter_shown(s), "Esc")
    except TimeoutError as timeout:
        print(timeout, file=sys.stderr)
    kivo.end()
    kivo = start(binary, directory, environment)
    try:
        # A letter typed over a file's name (the third line, the first
        # after . and ..), then Esc puts the name back.
        kivo.step(b"\x1b[B\x1b[B", lambda s: kivo_pty.status_position(s) == "3", "Down")
        kivo.step(b"\x1b[Z", lambda s: True, "Shift-Tab")
        time.sleep(0.05)  # the cursor in the name field
        figures["name_letter_s"] = kivo.step(b"Z", lambda s: s.text(6).startswith("C1 Z"), "the letter in the name")
        kivo.step(b"\x1b", lambda s: not s.text(6).startswith("C1 Z"), "Esc in the name")
    except TimeoutError as timeout:
        print(timeout, file=sys.stderr)
    kivo.end()
    kivo = start(binary, directory, environment)
    os.write(kivo.fd, b"/q\r")
    figures["quit_s"] = ended_within(kivo, kivo_pty.TIMEOUT_S)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--make", type=int, default=0)
    parser.add_argument("--slow-statx-us", type=int, default=0)
    parser.add_argument("--profile", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                          "data", "kivo.pro"))
    parser.add_argument("directory")
    parser.add_argument("kivo", nargs="+")
    options = parser.parse_args()
    if options.make:
        make_photos(options.directory, options.make)
    with tempfile.TemporaryDirectory() as workdir:
        # Every binary with the same profile, found before any data directory.
        os.makedirs(os.path.join(workdir, "config", "kivo"))
        shutil.copy(options.profile, os.path.join(workdir, "config", "kivo", "kivo.pro"))
        environment = {"XDG_CONFIG_HOME": os.path.join(workdir, "config")}
        if options.slow_statx_us:
            environment.update({"LD_PRELOAD": slow_statx_library(workdir),
                                "KIVO_SLOW_STATX_US": str(options.slow_statx_us)})
        results = {binary: [] for binary in options.kivo}
        for _ in range(options.runs):
            for binary in options.kivo:
                results[binary].append(one_run(os.path.abspath(binary), options.directory, environment))
    print(f"load average {os.getloadavg()[0]:.2f}; {options.directory}; "
          f"statx slowed by {options.slow_statx_us} us" if options.slow_statx_us else
          f"load average {os.getloadavg()[0]:.2f}; {options.directory}")
    medians = {}
    for binary, runs in results.items():
        print(binary)
        for figures in runs:
            print("  " + " ".join(f"{k} {v:.4f}" if isinstance(v, float) else f"{k} {v}"
                                  for k, v in figures.items()))
        medians[binary] = {}
        for key in ("letter_s", "name_letter_s", "quit_s"):
            values = [f[key] for f in runs if isinstance(f.get(key), float)]
            if values:
                medians[binary][key] = statistics.median(values)
                print(f"  median {key} {medians[binary][key]:.4f}")
    if len(options.kivo) == 2:
        first, second = (medians[b] for b in options.kivo)
        for key in ("letter_s", "name_letter_s", "quit_s"):
            if key in first and key in second and second[key] > 0:
                print(f"ratio {key} first/second {first[key] / second[key]:.3g}")


if __name__ == "__main__":
    main()
