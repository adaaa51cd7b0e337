#!/usr/bin/env python3
"""kivo on a camera's photos, as a user meets it: the screen settled.

Runs kivo on a pseudo-terminal of 100 x 30 (the screen model of
bench/lists/kivo_pty.py) on directories made by make_photos.py, and takes a
screen as settled when every row of it shows what it will show once the
whole directory is read: each row is compared with the screen kivo settles
at in a calibration run (started once per program and setting, left until
its CPU time stops growing).  The byte total of the status line counts as
settled when it is the final one, or when it is visibly marked as still
counting (any character a plain size does not have: not a digit, comma,
point, blank or K/M/G/T), the read's progress then standing for the
version.  The clock (shown, or blanked until its next second after the
whole line was drawn again) and the free memory of the status line are not
compared.  For each run:
  rows_s                      wall seconds to every row but the status line
                              settled
  settled_s / settled_cpu_s   wall and CPU seconds (all threads) from the
                              start to the settled screen
  read_s / read_cpu_s         to the final total (everything read)
  rss_B / arena_B             once kivo is idle: the resident set, and the
                              list memory used (its status line's free
                              memory against an empty directory's), per entry
The floor is bench/floor/readdir_floor (getdents64, every name copied,
sorted): wall and CPU of the whole process.  For the start sorted by date
the floor also reads every name's date (readdir_floor --stat THREADS: statx
on THREADS threads, then a sort by time), and with --xattr-floor once more
with the stored attributes read beside each statx, as kivo's readers do.  Commands run in alternating
order from round to round after one warm-up round, ratios are taken round
by round, and median [min-max] printed, with the load average.  Prints
figures; never fails on them.

usage: photo_bench.py first|date|empty KIVO [--vs NAME=KIVO]... [--floor READDIR_FLOOR]
                      [--stat-floor THREADS] [--xattr-floor]
                      [--root DIR] [--sizes N,N] [--runs N] [--view 83|long]
  --vs    another build to pair with KIVO (the previous release, today's
          build), named NAME in the figures; may be given more than once
  first   first screen of each size (names first), with the floor; growth
  date    start sorted by date (the profile runs /sd first) against the
          names-first start, and against each --vs build doing the same;
          with --floor, against the date floor too (--stat-floor threads,
          kivo's reader count by default: 8, or fewer cores), and that
          floor against the names-first one
  empty   start-up on an empty directory (many rounds)
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lists"))
import kivo_pty  # noqa: E402

ROWS = kivo_pty.ROWS
SAMPLE_PROFILE = os.path.join(HERE, "..", "..", "data", "kivo.pro")
TOTAL = re.compile(r"Level\s+\d+\s+\S\s*(.*?)\s*bytes in")
MEMORY = re.compile(r"Memory\s+(\d+)")
# The clock's ten columns at the line's end: a whole status line drawn
# again blanks them until the next second.
CLOCK_COLUMNS = 10
TOTAL_FIELD = re.compile(r"(?<=\u258c)\s*\S*\s*bytes in")
PLAIN_TOTAL = re.compile(r"^[0-9,. KMGT]*$")
# While the rest is read the version's place says how far ("Reading 37%").
READING = re.compile(r"^Reading +\d+%")


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def profile(kind, view):
    """A profile file: the sample profile in the 8.3 or long-name view,
    starting with /sd when kind is "date"."""
    with open(SAMPLE_PROFILE) as f:
        text = f.read()
    if view == "83":
        text = text.replace("\noption longnames", "\noption nolongnames")
    if kind == "date":
        text = text.replace("\n* execute /sd", "\nexecute /sd")
    fd, path = tempfile.mkstemp(prefix=f"kivo-bench-{kind}-{view}-", suffix=".pro")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    return path


def top_line(text):
    """The status line without the clock (shown or blanked) and the free memory."""
    return MEMORY.sub("Memory", text[:-CLOCK_COLUMNS].rstrip())


def without_total(text):
    """The status line without its clock, free memory and byte total."""
    return TOTAL_FIELD.sub("TOTAL bytes in", top_line(text))


def total_of(text):
    m = TOTAL.search(text)
    return m.group(1) if m else None


class Calibration:
    """The settled screen of one program on one directory with one profile."""

    def __init__(self, rows, memory, rss_kib):
        self.rows = rows
        self.total = total_of(rows[0])
        self.memory = memory
        self.rss_kib = rss_kib

    def row_settled(self, screen, r):
        text = screen.text(r)
        if r != 0:
            return text == self.rows[r]
        return top_line(text) == top_line(self.rows[0])

    def settled(self, screen):
        first = screen.text(0)
        total = total_of(first)
        if total is None:
            return False
        if total != self.total:
            if PLAIN_TOTAL.match(total):
                return False  # a plain number that is not the final one
            # The field is right-aligned: a marked total of another width
            # moves its first blank; compared without the field's blanks.
            if without_total(READING.sub("KIVO V1.10 ", first)) != without_total(self.rows[0]):
                return False
        elif not self.row_settled(screen, 0):
            return False
        return all(self.row_settled(screen, r) for r in range(1, ROWS))

    def rows_settled(self, screen):
        return all(self.row_settled(screen, r) for r in range(1, ROWS))

    def final(self, screen):
        return total_of(screen.text(0)) == self.total


def free_memory(screen):
    m = MEMORY.search(screen.text(0))
    return int(m.group(1)) if m else None


def calibrate(kivo, directory, profile_path):
    """Runs kivo until idle; its settled screen."""
    k = kivo_pty.Kivo(kivo, directory, ["-q", f"-p{profile_path}"])
    k.wait_for(kivo_pty.first_screen_drawn, "the first screen")
    rows = None
    while True:
        kivo_pty.settle(k.pid, quiet_s=0.005, interval_s=0.5, limit_s=120)
        # Output written while the CPU was quiet (the last rows, the clock),
        # and the same screen a second later: a busy machine can make a
        # working program look idle for half a second.
        deadline = time.monotonic() + 1.0
        try:
            k.wait_for(lambda s: time.monotonic() > deadline, "quiet", timeout=1.1)
        except TimeoutError:
            pass
        now = [top_line(k.screen.text(0))] + [k.screen.text(r) for r in range(1, ROWS)]
        if now == rows:
            break
        rows = now
    rows = [k.screen.text(r) for r in range(ROWS)]
    rss = kivo_pty.resident_kib(k.pid).get("VmRSS", 0)
    k.end()
    return Calibration(rows, free_memory(k.screen), rss)


def run_kivo(kivo, directory, profile_path, calibration, entries, empty):
    start = time.monotonic()
    k = kivo_pty.Kivo(kivo, directory, ["-q", f"-p{profile_path}"])
    figures = {}
    try:
        figures["rows_s"] = k.wait_for(calibration.rows_settled, "the settled rows", timeout=60) - start
        figures["settled_s"] = k.wait_for(calibration.settled, "the settled screen", timeout=60) - start
        figures["settled_cpu_s"] = kivo_pty.cpu_seconds(k.pid)
        figures["read_s"] = k.wait_for(calibration.final, "the final total") - start
        figures["read_cpu_s"] = kivo_pty.cpu_seconds(k.pid)
        kivo_pty.settle(k.pid, quiet_s=0.005, interval_s=0.2, limit_s=60)
        memory = kivo_pty.resident_kib(k.pid)
        figures["rss_kib"] = memory.get("VmRSS", 0)
        figures["hwm_kib"] = memory.get("VmHWM", 0)
        free = free_memory(k.screen)
        if entries and free is not None and empty is not None:
            figures["arena_B"] = (empty.memory - free) / entries
            figures["rss_B"] = (figures["rss_kib"] - empty.rss_kib) * 1024 / entries
    except TimeoutError as timeout:
        k.end()
        differ = [f"row {r}: {calibration.rows[r]!r}" for r in range(ROWS) if not calibration.row_settled(k.screen, r)]
        sys.exit(str(timeout) + "\nthe settled screen had:\n" + "\n".join(differ))
    k.end()
    return figures


def run_floor(floor, directory, options=()):
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen([floor, *options, "sort", directory], stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"photo_bench: {floor} failed ({status})")
    return {"settled_s": time.monotonic() - start, "settled_cpu_s": usage.ru_utime + usage.ru_stime}


def spread(values):
    return f"{statistics.median(values):8.4f} [{min(values):.4f}-{max(values):.4f}]"


def rounds(commands, runs):
    """Every command once as a warm-up, then runs rounds in alternating order."""
    for run in commands.values():
        run()
    results = []
    for r in range(runs):
        order = list(commands) if r % 2 == 0 else list(reversed(commands))
        results.append({name: commands[name]() for name in order})
    return results


def report(results, pairs):
    names = list(results[0])
    for name in names:
        line = f"  {name:22s}"
        for figure in ("rows_s", "settled_s", "settled_cpu_s", "read_s", "read_cpu_s"):
            values = [r[name][figure] for r in results if figure in r[name]]
            if values:
                line += f" {figure} {spread(values)}"
        print(line)
        for figure in ("rss_kib", "hwm_kib", "rss_B", "arena_B"):
            values = [r[name][figure] for r in results if figure in r[name]]
            if values:
                print(f"  {'':22s} {figure} {spread(values)}")
    for a, b, figure in pairs:
        ratios = [r[a][figure] / max(r[b][figure], 1e-9) for r in results]
        print(f"  {a} / {b} {figure}: {spread(ratios)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["first", "date", "empty"])
    parser.add_argument("kivo")
    parser.add_argument("--vs", action="append", default=[], metavar="NAME=KIVO")
    parser.add_argument("--floor", help="readdir_floor")
    parser.add_argument("--stat-floor", type=int, default=min(8, os.cpu_count() or 1), metavar="THREADS",
                        help="threads of the date floor (date, with --floor)")
    parser.add_argument("--xattr-floor", action="store_true",
                        help="date: also the date floor with the stored attributes read")
    parser.add_argument("--root", default="/tmp/kivo-photos")
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--view", choices=["83", "long"], default="83")
    options = parser.parse_args()
    programs = {"kivo": os.path.abspath(options.kivo)}
    for pair in options.vs:
        name, _, path = pair.partition("=")
        if not path or name in programs or "-" in name:
            sys.exit(f"photo_bench: --vs wants NAME=KIVO with a new NAME without '-', not {pair}")
        programs[name] = os.path.abspath(path)
    others = [name for name in programs if name != "kivo"]
    print(f"photo_bench {options.what}, {options.view} view; {options.runs} rounds; load average {loadavg()}")
    for name, path in programs.items():
        print(f"  {name}: {path}")
    empty = os.path.join(options.root, "n0")
    os.makedirs(empty, exist_ok=True)
    names_pro = profile("names", options.view)
    date_pro = profile("date", options.view)
    try:
        empty_memory = {name: calibrate(path, empty, names_pro) for name, path in programs.items()}
        if options.what == "empty":
            cal = {name: calibrate(path, empty, names_pro) for name, path in programs.items()}
            commands = {name: (lambda p=path, c=cal[name]: run_kivo(p, empty, names_pro, c, 0, None))
                        for name, path in programs.items()}
            results = rounds(commands, options.runs)
            print(f"\nempty directory (load average {loadavg()})")
            names = list(programs)
            report(results, [(a, b, figure) for i, a in enumerate(names) for b in names[i + 1:]
                             for figure in ("settled_s", "settled_cpu_s")])
            return
        previous = None
        for n in [int(s) for s in options.sizes.split(",")]:
            directory = os.path.join(options.root, f"n{n}")
            if not os.path.exists(directory + ".made"):
                sys.exit(f"photo_bench: make {directory} first: make_photos.py {directory} {n}")
            commands = {}
            pairs = []
            if options.what == "first":
                for name, path in programs.items():
                    c = calibrate(path, directory, names_pro)
                    commands[name] = lambda p=path, c=c, name=name: run_kivo(p, directory, names_pro, c, n + 2,
                                                                             empty_memory[name])
                if options.floor:
                    commands["floor"] = lambda: run_floor(os.path.abspath(options.floor), directory)
                    pairs += [(name, "floor", figure) for name in programs for figure in ("settled_s", "settled_cpu_s")]
                for name in others:
                    pairs += [("kivo", name, "settled_s"), ("kivo", name, "read_s"), ("kivo", name, "read_cpu_s")]
            else:
                for name, path in programs.items():
                    for kind, pro in (("names", names_pro), ("date", date_pro)):
                        c = calibrate(path, directory, pro)
                        commands[f"{name}-{kind}"] = lambda p=path, c=c, pro=pro, name=name: run_kivo(
                            p, directory, pro, c, n + 2, empty_memory[name])
                pairs += [("kivo-date", "kivo-names", figure) for figure in ("settled_s", "settled_cpu_s", "read_s")]
                if options.floor:
                    floor = os.path.abspath(options.floor)
                    stat = ["--stat", str(options.stat_floor)]
                    # The names-first floor too: what reading the dates adds to it.
                    floors = {"floor": [], "statfloor": stat}
                    if options.xattr_floor:
                        floors["xattrfloor"] = stat + ["--xattr"]
                    for name, flags in floors.items():
                        commands[name] = lambda flags=flags: run_floor(floor, directory, flags)
                        if not flags:
                            pairs += [("kivo-names", name, figure) for figure in ("settled_s", "settled_cpu_s")]
                            continue
                        pairs += [("kivo-date", name, figure) for figure in ("settled_s", "settled_cpu_s")]
                        pairs += [(name, "kivo-names", figure) for figure in ("settled_s", "settled_cpu_s")]
                        pairs += [(f"{other}-date", name, "settled_s") for other in others]
                        pairs += [(name, "floor", figure) for figure in ("settled_s", "settled_cpu_s")]
                for name in others:
                    pairs += [(f"{name}-date", f"{name}-names", "settled_s")]
                    pairs += [("kivo-date", f"{name}-date", figure) for figure in ("settled_s", "settled_cpu_s")]
            results = rounds(commands, options.runs)
            print(f"\n{n} files (load average {loadavg()}): median [min-max] of {options.runs} rounds")
            report(results, pairs)
            medians = {name: statistics.median(r[name if name in r else f"{name}-names"]["settled_s"] for r in results)
                       for name in programs}
            if previous is not None and previous[0] * 10 == n:
                for name in programs:
                    print(f"  growth of {name} from {previous[0]} files: {medians[name] / previous[1][name]:.2f}x")
            previous = (n, medians)
    finally:
        os.unlink(names_pro)
        os.unlink(date_pro)


if __name__ == "__main__":
    main()
