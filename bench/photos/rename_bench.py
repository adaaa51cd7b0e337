#!/usr/bin/env python3
"""Renames typed through kivo's screen, against a loop of rename(2).

Each round makes a fresh directory of COUNT camera photos (the names of
make_photos.py; empty files) and runs, in alternating order:
  kivo   on a pseudo-terminal of 100 x 30, long-name view (the sample
         profile), undo journal in a state directory of the run's own:
         into the first file's name field, then on each of the COUNT lines
         Home, "PIC_" typed over the name's first four characters, Down;
         then Enter.  typing_s is the time from the first key to the screen
         showing the last line's edit (the cursor's place equals the file
         count as the status line rounds them, and every row of the list
         is edited: the last two lines or so); apply_s from Enter to the
         last output before the screen stays quiet (2 s, the clock aside:
         nothing is drawn while the walk runs); apply_cpu_s kivo's CPU time
         to then.
  floor  bench/floor/rename_floor over the same pairs of names: the loop
         of rename(2) alone, timed by itself.
Every file must have its new name afterwards, or the round stops the run.
Ratios are taken round by round, median [min-max] printed, with the load
average.  Prints figures; never fails on them.

usage: rename_bench.py KIVO RENAME_FLOOR [--vs NAME=KIVO]... [--count N] [--runs N] [--root DIR]
"""
import argparse
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lists"))
sys.path.insert(0, HERE)
import kivo_pty  # noqa: E402
import make_photos  # noqa: E402

SAMPLE_PROFILE = os.path.join(HERE, "..", "..", "data", "kivo.pro")
HOME = b"\x1b[H"
DOWN = b"\x1b[B"
BACKTAB = b"\x1b[Z"
LINES_PER_WRITE = 25


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def new_name(name):
    return "PIC_" + name[4:]


def fresh_directory(root, count):
    directory = tempfile.mkdtemp(prefix="rename-", dir=root)
    names = []
    for name, when, _ in make_photos.photos(count):
        path = os.path.join(directory, name)
        with open(path, "wb"):
            pass
        os.utime(path, (when, when))
        names.append(name)
    return directory, sorted(names, key=lambda n: n.encode())


def check(directory, names):
    present = set(os.listdir(directory))
    missing = [n for n in names if new_name(n) not in present]
    if missing:
        sys.exit(f"rename_bench: {len(missing)} files lack their new name, first {missing[0]!r}")


# What kivo writes when only its clock ticks: to the status line, digits.
CLOCK_TICK = re.compile(rb"(\x1b\[1;\d+H(\x1b\[[0-9;]*m)?[0-9: ]+)+\x1b\[\d+;\d+H")


def pump(k, quiet_s):
    """Reads kivo's output until it writes nothing but the clock for
    quiet_s; the time of the last other output (None when there was none).
    Colours count: a line applied is drawn again in its plain colours."""
    last = None
    while True:
        wait = quiet_s if last is None else max(0.0, last + quiet_s - time.monotonic())
        ready, _, _ = select.select([k.fd], [], [], wait)
        if not ready:
            return last
        data = os.read(k.fd, 1 << 16)
        if not data:
            sys.exit("rename_bench: kivo ended")
        now = time.monotonic()
        k.screen.feed(data)
        if k.screen.replies:
            os.write(k.fd, k.screen.replies)
            k.screen.replies = b""
        if not CLOCK_TICK.fullmatch(data):
            last = now


def write_all(k, data):
    """Writes data to kivo while reading what it draws meanwhile; the time of
    the last output but the clock's (None when there was none)."""
    last = None
    while data:
        ready_r, ready_w, _ = select.select([k.fd], [k.fd], [], 60)
        if ready_r:
            out = os.read(k.fd, 1 << 16)
            if not CLOCK_TICK.fullmatch(out):
                last = time.monotonic()
            k.screen.feed(out)
            if k.screen.replies:
                os.write(k.fd, k.screen.replies)
                k.screen.replies = b""
        if ready_w:
            n = os.write(k.fd, data[:4096])
            data = data[n:]
    return last


def typing_shown(screen):
    """The cursor on the last file (its place is the file count, as the
    status line rounds both) and every row of the list edited."""
    top = screen.text(0)
    count = re.search(r"bytes in\s+(\S+)\s+files", top)
    place = re.search(r"File\s+(\S+)", top)
    if not count or not place or count.group(1) != place.group(1):
        return False
    rows = [screen.text(r) for r in range(4, kivo_pty.ROWS - 3)]
    return all(row.startswith("C1 PIC_") for row in rows)


def run_kivo(kivo, profile_path, directory, names, state):
    env_state = os.environ.get("XDG_STATE_HOME")
    os.environ["XDG_STATE_HOME"] = state
    try:
        k = kivo_pty.Kivo(kivo, directory, ["-q", f"-p{profile_path}"])
    finally:
        if env_state is None:
            del os.environ["XDG_STATE_HOME"]
        else:
            os.environ["XDG_STATE_HOME"] = env_state
    k.wait_for(kivo_pty.first_screen_drawn, "the first screen")
    kivo_pty.settle(k.pid, quiet_s=0.005, interval_s=0.2)
    pump(k, 0.2)
    # Past "." and "..", into the name field.
    write_all(k, DOWN + DOWN + BACKTAB)
    pump(k, 0.2)
    start = time.monotonic()
    for first in range(0, len(names), LINES_PER_WRITE):
        lines = min(LINES_PER_WRITE, len(names) - first)
        write_all(k, (HOME + b"PIC_" + DOWN) * lines)
    typed = k.wait_for(typing_shown, "the last line's edit", timeout=120) - start
    kivo_pty.settle(k.pid, quiet_s=0.005, interval_s=0.2)
    pump(k, 0.1)
    cpu_before = kivo_pty.cpu_seconds(k.pid)
    start = time.monotonic()
    os.write(k.fd, b"\r")
    # Nothing is drawn while the walk runs: the wait for quiet is long.
    last = pump(k, 2.0) or start
    figures = {"typing_s": typed, "apply_s": last - start, "apply_cpu_s": kivo_pty.cpu_seconds(k.pid) - cpu_before}
    k.end()
    check(directory, names)
    return figures


def run_floor(floor, directory, names):
    with tempfile.NamedTemporaryFile("w", delete=False, suffix=".pairs") as pairs:
        for name in names:
            pairs.write(f"{name}\n{new_name(name)}\n")
    try:
        out = subprocess.run([floor, directory, pairs.name], capture_output=True, text=True, check=True)
    finally:
        os.unlink(pairs.name)
    check(directory, names)
    return {"apply_s": float(out.stdout.split()[2])}


def spread(values):
    return f"{statistics.median(values):8.4f} [{min(values):.4f}-{max(values):.4f}]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kivo")
    parser.add_argument("floor")
    parser.add_argument("--vs", action="append", default=[], metavar="NAME=KIVO")
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--root", default="/tmp/kivo-photos")
    options = parser.parse_args()
    programs = {"kivo": os.path.abspath(options.kivo)}
    for pair in options.vs:
        name, _, path = pair.partition("=")
        programs[name] = os.path.abspath(path)
    floor = os.path.abspath(options.floor)
    os.makedirs(options.root, exist_ok=True)
    state = tempfile.mkdtemp(prefix="kivo-rename-state-")
    print(f"rename_bench: {options.count} renames typed, {options.runs} rounds; load average {loadavg()}")
    for name, path in programs.items():
        print(f"  {name}: {path}")
    commands = {name: (lambda p=path: ("kivo", p)) for name, path in programs.items()}
    commands["floor"] = lambda: ("floor", floor)
    results = []
    try:
        for r in range(options.runs + 1):  # the first round is a warm-up
            order = list(commands) if r % 2 == 0 else list(reversed(commands))
            figures = {}
            for name in order:
                directory, names = fresh_directory(options.root, options.count)
                try:
                    kind, path = commands[name]()
                    if kind == "kivo":
                        figures[name] = run_kivo(path, SAMPLE_PROFILE, directory, names, state)
                    else:
                        figures[name] = run_floor(path, directory, names)
                finally:
                    shutil.rmtree(directory)
            if r > 0:
                results.append(figures)
    finally:
        shutil.rmtree(state, ignore_errors=True)
    print(f"\n{options.count} renames (load average {loadavg()}): median [min-max] of {options.runs} rounds")
    for name in commands:
        line = f"  {name:8s}"
        for figure in ("typing_s", "apply_s", "apply_cpu_s"):
            values = [r[name][figure] for r in results if figure in r[name]]
            if values:
                line += f" {figure} {spread(values)}"
        print(line)
    for name in programs:
        ratios = [r[name]["apply_s"] / r["floor"]["apply_s"] for r in results]
        print(f"  {name} / floor apply_s: {spread(ratios)}")
        if name != "kivo":
            ratios = [r["kivo"]["apply_s"] / r[name]["apply_s"] for r in results]
            print(f"  kivo / {name} apply_s: {spread(ratios)}")


if __name__ == "__main__":
    main()
