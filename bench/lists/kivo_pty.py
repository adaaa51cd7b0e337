#!/usr/bin/env python3
"""Times kivo on a real pseudo-terminal: start to first screen, then End
(Ctrl-PgDn), Home (Ctrl-PgUp), PgDn and Down (--steps moves), and the sort command /sd
(--steps all, the default).

kivo refuses a standard input or output that is not a terminal, so it runs
on a pty of 100 x 30 here.  A small screen model follows what kivo writes
(cursor moves, colours, text), answers the terminal queries kivo sends at
start (cursor position, device attributes), and a step counts as done when
the screen shows its result:
  first screen  the status line ("KIVO V1.10 ... files", or "Reading NN% ...
                files" while a large directory's metadata is still read) is drawn
  End           the status line's cursor position is no longer "1"
  Home          it is "1" again
  PgDn, Down    it changes again
  /sd           the typed "/sd" has gone from the screen (a built-in that
                succeeds removes its line) and nothing says "Working"
Each figure is the time from sending the keys (from starting kivo for the
first screen) to the output that completed that screen.  The resident set
(VmRSS, and its peak VmHWM) is read from /proc after the first screen, at
the end and once kivo's CPU time has stopped growing (a large directory's
metadata is read after the first screen), and so is kivo's CPU time up to
the first screen and then (all its threads).  kivo is then ended with SIGTERM.

usage: kivo_pty.py [--steps first|moves|all] [--sort-timeout SECONDS] KIVO DIRECTORY [kivo arguments]
Prints one "name value" line per figure; a sort that has not ended within
--sort-timeout is reported as "sort_sd_s timeout".
"""
import argparse
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time

COLUMNS, ROWS = 100, 30
TIMEOUT_S = 300.0


class Screen:
    """Just enough of a terminal for what kivo writes."""

    CSI = re.compile(rb"\x1b\[([0-9;?<>=]*)([ ]?)([@-~])")

    def __init__(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.pending = b""
        self.replies = b""

    def text(self, row):
        return "".join(self.cells[row])

    def put(self, ch):
        if 0 <= self.row < ROWS and 0 <= self.column < COLUMNS:
            self.cells[self.row][self.column] = ch
        self.column = min(self.column + 1, COLUMNS - 1)

    def csi(self, params, final):
        numbers = [int(p) if p.isdigit() else 0 for p in params.lstrip("?<>=").split(";")] if params else []
        first = numbers[0] if numbers and numbers[0] > 0 else 1
        if final == "H" or final == "f":
            self.row = first - 1
            self.column = (numbers[1] if len(numbers) > 1 and numbers[1] > 0 else 1) - 1
        elif final == "d":
            self.row = first - 1
        elif final == "G":
            self.column = first - 1
        elif final == "A":
            self.row = max(0, self.row - first)
        elif final == "B":
            self.row = min(ROWS - 1, self.row + first)
        elif final == "C":
            self.column = min(COLUMNS - 1, self.column + first)
        elif final == "D":
            self.column = max(0, self.column - first)
        elif final == "J" and numbers[:1] == [2]:
            self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        elif final == "K":
            for c in range(self.column, COLUMNS):
                self.cells[self.row][c] = " "
        elif final == "n" and params == "6":
            self.replies += b"\x1b[%d;%dR" % (self.row + 1, self.column + 1)
        elif final == "c" and params == "":
            self.replies += b"\x1b[?62;22c"

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                m = self.CSI.match(data, i)
                if m:
                    self.csi(m.group(1).decode(), m.group(3).decode())
                    i = m.end()
                    continue
                # A sequence cut off by the end of a read waits for the rest.
                if i + 1 >= len(data) or (data[i + 1] == ord("[") and self.CSI.match(data + b"~", i)):
                    self.pending = data[i:]
                    return
                i += 2  # ESC = , ESC > and the like
                continue
            if b == 0x0D:
                self.column = 0
            elif b == 0x0A:
                self.row = min(ROWS - 1, self.row + 1)
            elif b == 0x08:
                self.column = max(0, self.column - 1)
            elif b < 0x20:
                pass
            else:
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > len(data):
                    self.pending = data[i:]
                    return
                self.put(data[i : i + length].decode("utf-8", "replace"))
                i += length
                continue
            i += 1


def status_position(screen):
    m = re.search(r"File\s+(\S+)", screen.text(0))
    return m.group(1) if m else None


def first_screen_drawn(screen):
    top = screen.text(0)
    # While a large directory is still read the status line says how far
    # the read has come where the version stands.
    return ("KIVO V1.10" in top or top.startswith("Reading")) and "files" in top


def cpu_seconds(pid):
    """CPU time of every thread of pid so far: the scheduler's figures (in ns) of
    the threads alive, or the process's own ticks, which keep the time of
    threads that have ended, whichever is more."""
    total = 0
    ticks = 0.0
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
            ticks = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        pass
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        return None
    return max(total / 1e9, ticks)


def resident_kib(pid):
    figures = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    figures[key] = int(value.split()[0])
    except OSError:
        pass
    return figures


class Kivo:
    def __init__(self, binary, directory, arguments):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            os.environ["TERM"] = "xterm-256color"
            os.execv(binary, [binary] + arguments)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.screen = Screen()

    def wait_for(self, done, what, timeout=TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while True:
            if done(self.screen):
                return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"kivo_pty: timed out waiting for {what}\n" + "\n".join(
                    self.screen.text(r) for r in range(ROWS)))
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                data = b""
            if not data:
                sys.exit(f"kivo_pty: kivo ended while waiting for {what}\n" + "\n".join(
                    self.screen.text(r) for r in range(ROWS)))
            self.screen.feed(data)
            if self.screen.replies:
                os.write(self.fd, self.screen.replies)
                self.screen.replies = b""

    def step(self, keys, done, what, timeout=TIMEOUT_S):
        start = time.monotonic()
        os.write(self.fd, keys)
        return self.wait_for(done, what, timeout) - start

    def end(self):
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", choices=["first", "moves", "all"], default="all")
    parser.add_argument("--sort-timeout", type=float, default=120.0, help="seconds to wait for /sd")
    parser.add_argument("kivo")
    parser.add_argument("directory")
    parser.add_argument("arguments", nargs="*")
    options = parser.parse_args()

    start = time.monotonic()
    kivo = Kivo(os.path.abspath(options.kivo), options.directory, options.arguments or ["-q"])
    try:
        measure(kivo, options, start)
    except TimeoutError as timeout:
        kivo.end()
        sys.exit(str(timeout))


def settle(pid, quiet_s=0.01, interval_s=0.3, limit_s=30.0):
    """Waits until pid spends less than quiet_s of CPU in interval_s; its CPU seconds then."""
    deadline = time.monotonic() + limit_s
    before = cpu_seconds(pid)
    while before is not None and time.monotonic() < deadline:
        time.sleep(interval_s)
        now = cpu_seconds(pid)
        if now is None or now - before < quiet_s:
            return now
        before = now
    return before


def typed_sort(screen):
    return any("/sd" in screen.text(r) for r in range(ROWS))


def measure(kivo, options, start):
    figures = [("first_screen_s", kivo.wait_for(first_screen_drawn, "the first screen") - start)]
    cpu = cpu_seconds(kivo.pid)
    if cpu is not None:
        figures.append(("first_screen_cpu_s", cpu))
    for key, value in resident_kib(kivo.pid).items():
        figures.append((f"first_screen_{key}_kib", value))
    if options.steps != "first":
        figures.append(("end_s", kivo.step(b"\x1b[6;5~", lambda s: status_position(s) not in (None, "1"), "End")))
        figures.append(("home_s", kivo.step(b"\x1b[5;5~", lambda s: status_position(s) == "1", "Home")))
        figures.append(("pgdn_s", kivo.step(b"\x1b[6~", lambda s: status_position(s) not in (None, "1"), "PgDn")))
        before = status_position(kivo.screen)
        figures.append(("down_s", kivo.step(b"\x1b[B", lambda s: status_position(s) not in (None, before), "Down")))
    if options.steps == "all":
        # Typed slowly enough that each key is its own read; Enter applies.
        for ch in b"/sd":
            kivo.step(bytes([ch]), lambda s, c=chr(ch): True, "typing")
            time.sleep(0.05)
        kivo.wait_for(lambda s: typed_sort(s), "the typed /sd")
        try:
            # A built-in that succeeds removes its line: the sort is done
            # when the typed text has gone and nothing says "Working".
            figures.append(("sort_sd_s", kivo.step(b"\r", lambda s: not typed_sort(s) and not any(
                "Working" in s.text(r) for r in range(ROWS)), "/sd", options.sort_timeout)))
        except TimeoutError as timeout:
            print(timeout, file=sys.stderr)
            figures.append(("sort_sd_s", "timeout"))
    if options.steps != "first":
        for key, value in resident_kib(kivo.pid).items():
            figures.append((f"end_{key}_kib", value))
    # A large directory's metadata is still being read after the first
    # screen: once kivo's CPU time stops growing, its total and the resident
    # set it settles at (and its peak) are figures too.
    settled_cpu = settle(kivo.pid)
    if settled_cpu is not None:
        figures.append(("settled_cpu_s", settled_cpu))
        for key, value in resident_kib(kivo.pid).items():
            figures.append((f"settled_{key}_kib", value))
    kivo.end()
    for name, value in figures:
        print(f"{name} {value:.4f}" if isinstance(value, float) else f"{name} {value}")


if __name__ == "__main__":
    main()
