#!/usr/bin/env python3
"""kivo's first screen against the floor of reading the directory.

For each size a directory of that many empty files is made (make_files.py,
kept for the next run), then RUNS rounds are run, each timing in turn:
  getdents   readdir_floor getdents DIR (getdents64 alone)
  sort       readdir_floor sort DIR (getdents64, every name copied, sorted)
  ls -l      ls -l DIR, output thrown away
  kivo       start to first screen on a pty of 100 x 30 (kivo_pty.py)
The order alternates from round to round, so that a machine that speeds up
or slows down during the run weighs on every command alike; the ratios are
taken round by round (kivo against the others in the same round) and their
median, minimum and maximum printed, with kivo's CPU seconds up to its first
screen (all threads) against the CPU seconds of the sort floor.  Each
tenfold step of size gives kivo's growth.  Prints figures; never fails on
them (a command that cannot be run ends the script with a message).

usage: first_screen_floor.py KIVO READDIR_FLOOR [--root DIR] [--runs N] [--sizes N,N,...]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LISTS = os.path.join(HERE, "..", "lists")


def timed(command):
    """Wall and CPU seconds of one run of command (its output thrown away)."""
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, stdout=null, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"first_screen_floor: {' '.join(command)} failed ({status})")
    return wall, usage.ru_utime + usage.ru_stime


def kivo_first_screen(kivo, directory):
    out = subprocess.run([sys.executable, os.path.join(LISTS, "kivo_pty.py"), "--steps", "first", kivo, directory],
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"first_screen_floor: kivo_pty.py failed:\n{out.stderr}")
    figures = dict(line.split()[:2] for line in out.stdout.splitlines() if line.strip())
    return float(figures["first_screen_s"]), float(figures.get("first_screen_cpu_s", "nan"))


def spread(values):
    return f"{statistics.median(values):7.3f} [{min(values):.3f}-{max(values):.3f}]"


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kivo")
    parser.add_argument("floor")
    parser.add_argument("--root", default="/tmp/kivo-floor")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    options = parser.parse_args()
    kivo = os.path.abspath(options.kivo)
    floor = os.path.abspath(options.floor)
    sizes = [int(s) for s in options.sizes.split(",")]
    print(f"kivo {kivo}; {options.runs} paired rounds per size; load average {loadavg()}")
    previous = None
    for n in sizes:
        directory = os.path.join(options.root, f"n{n}")
        subprocess.run([sys.executable, os.path.join(LISTS, "make_files.py"), directory, str(n)], check=True)
        commands = {
            "getdents": lambda d=directory: timed([floor, "getdents", d]),
            "sort": lambda d=directory: timed([floor, "sort", d]),
            "ls -l": lambda d=directory: timed(["ls", "-l", d]),
            "kivo": lambda d=directory: kivo_first_screen(kivo, d),
        }
        for run in commands.values():  # one warm-up round: the directory in the cache
            run()
        rounds = []
        for r in range(options.runs):
            order = list(commands) if r % 2 == 0 else list(reversed(commands))
            rounds.append({name: commands[name]() for name in order})
        wall = {name: [r[name][0] for r in rounds] for name in commands}
        cpu = {name: [r[name][1] for r in rounds] for name in commands}
        print(f"\n{n} files (load average {loadavg()}): median [min-max] of {options.runs} rounds")
        for name in commands:
            print(f"  {name:9s} wall s {spread(wall[name])}   cpu s {spread(cpu[name])}")
        for other in ("sort", "getdents", "ls -l"):
            ratios = [r["kivo"][0] / r[other][0] for r in rounds]
            print(f"  kivo / {other:9s} wall {spread(ratios)}")
        cpu_ratios = [r["kivo"][1] / max(r["sort"][1], 1e-6) for r in rounds]
        print(f"  kivo / sort      cpu  {spread(cpu_ratios)}")
        median = statistics.median(wall["kivo"])
        if previous is not None and previous[0] * 10 == n:
            print(f"  growth from {previous[0]} files: {median / previous[1]:.2f}x")
        previous = (n, median)


if __name__ == "__main__":
    main()
