#!/usr/bin/env python3
"""Terminal figures of Corvanel against nano, both in the same run on the same
990-line text (the sample text of mail_bench):

- in tmux 80x25: CPU ticks while idle, resident memory, and the bytes each
  program writes to the terminal per typed character (at the end and in the
  middle of a line), per PgDn, per one-line scroll at the bottom and per menu
  open and close (nano has no menus: its search prompt, ^W and ^C);
- on a pseudo-terminal of 80x25: key latency from the key written to the first
  and to the last byte of the answer, median and p99 (letter, PgDn, menu),
  the two programs taking turns key by key; start-up to the first complete
  screen (Corvanel's title notice holds its second before the editor shows;
  that second is taken off).

Prints "ROW corvanel nano" per figure, or "ROW skip REASON".
Usage: terminal.py BUILD [--smoke]
"""
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyrun import PtyProgram  # noqa: E402

TERM = "tmux-256color"
TITLE_HOLD = 1.0  # seconds the title notice stays before the editor shows
SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Keys as tmux names them and as the terminal sends them (tmux-256color).
KEYS = {"End": b"\x1b[4~", "Home": b"\x1b[1~", "Enter": b"\r", "Right": b"\x1b[C",
        "Down": b"\x1b[B", "PageDown": b"\x1b[6~", "BSpace": b"\x7f", "Escape": b"\x1b",
        "M-f": b"\x1bf", "C-w": b"\x17", "C-c": b"\x03", "C-Home": b"\x1b[1;5H", "M-\\": b"\x1b\\"}


def result(row, corvanel, anchor):
    print(f"{row} {corvanel:.6g} {anchor:.6g}", flush=True)


def skip(row, reason):
    print(f"{row} skip {reason}", flush=True)


class Program:
    """How one of the two programs is started and driven."""

    def __init__(self, name, argv, env, menu_open, menu_close, top):
        self.name, self.argv, self.env = name, argv, env
        self.menu_open, self.menu_close, self.top = menu_open, menu_close, top


def programs(build, work):
    """Corvanel on a home with the text, and nano on the same text."""
    home = os.path.join(work, "home")
    os.makedirs(home)
    subprocess.run(["bash", os.path.join(SRC, "tools/demo.sh"), "--write-config", home,
                    "Bench User", "0A0B0C12AB34CD", "0"], check=True)
    text = os.path.join(home, "LETTER.TXT")
    subprocess.run([os.path.join(build, "mail_bench"), "--text", text, "990"], check=True)
    with open(text, "rb") as f:
        lf = f.read().replace(b"\r\n", b"\n")
    nano_text = os.path.join(work, "letter.txt")
    with open(nano_text, "wb") as f:
        f.write(lf)
    base = {k: v for k, v in os.environ.items() if not k.startswith("CORVANEL_")}
    base.update(TERM=TERM, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    corvanel = Program("corvanel", [os.path.join(build, "corvanel"), "LETTER.TXT"],
                       dict(base, CORVANEL_HOME=home), "M-f", "Escape", "C-Home")
    nano = Program("nano", ["nano", "--ignorercfiles", nano_text], dict(base, HOME=work),
                   "C-w", "C-c", "M-\\")
    return corvanel, nano


class Tmux:
    """A private tmux server; each program in its own 80x25 session whose
    output is copied to a file by pipe-pane."""

    def __init__(self, work):
        self.work = work
        self.socket = os.path.join(work, "tmux.socket")
        self.conf = os.path.join(work, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write(f"set -g default-terminal {TERM}\nset -g status off\n"
                    "set -g escape-time 0\nset -g remain-on-exit on\n")

    def cmd(self, *args, capture=False):
        r = subprocess.run(["tmux", "-S", self.socket, "-f", self.conf, *args],
                           capture_output=True, text=True)
        return r.stdout if capture else r.returncode

    def start(self, program):
        env = " ".join(f"{k}={shlex.quote(v)}" for k, v in program.env.items())
        argv = " ".join(shlex.quote(a) for a in program.argv)
        self.cmd("new-session", "-d", "-s", program.name, "-x", "80", "-y", "25",
                 f"exec env -i {env} {argv}")

    def pid(self, name):
        return int(self.cmd("display-message", "-p", "-t", name, "#{pane_pid}", capture=True))

    def screen(self, name):
        return self.cmd("capture-pane", "-p", "-t", name, capture=True)

    def pipe(self, name):
        path = os.path.join(self.work, f"{name}.out")
        open(path, "wb").close()
        self.cmd("pipe-pane", "-O", "-t", name, f"cat >> {path}")
        return path

    def keys(self, name, *keys):
        self.cmd("send-keys", "-t", name, *keys)

    def text(self, name, text):
        self.cmd("send-keys", "-t", name, "-l", "--", text)

    def stop(self):
        if shutil.which("tmux"):
            self.cmd("kill-server")


def wait_quiet(path, quiet=0.15, first_within=1.0):
    """Waits until the file has stopped growing; returns its size."""
    size, changed, start = os.path.getsize(path), time.perf_counter(), time.perf_counter()
    grew = False
    while True:
        time.sleep(0.01)
        now, n = time.perf_counter(), os.path.getsize(path)
        if n != size:
            size, changed, grew = n, now, True
        elif (grew and now - changed >= quiet) or (not grew and now - start >= first_within):
            return size


def wait_screen(tmux, name, text, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if text in tmux.screen(name):
            return True
        time.sleep(0.05)
    return False


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def bytes_per(tmux, name, out, actions, count):
    """Mean bytes the program writes for one action (a list of tmux keys or
    literal text), over `count` actions."""
    total = 0
    for _ in range(count):
        before = wait_quiet(out, first_within=0.05)
        for a in actions():
            if isinstance(a, tuple):
                tmux.text(name, a[0])
            else:
                tmux.keys(name, a)
        total += wait_quiet(out) - before
    return total / count


def tmux_figures(tmux, progs, smoke):
    """Idle CPU, memory and bytes per action for both programs."""
    idle = 1 if smoke else 10
    n = 2 if smoke else 10
    first_line = ""
    with open(progs[0].env["CORVANEL_HOME"] + "/LETTER.TXT", "rb") as f:
        first_line = f.readline().decode("cp437").strip()[:30]
    for p in progs:
        tmux.start(p)
    for p in progs:
        if not wait_screen(tmux, p.name, first_line):
            raise RuntimeError(f"{p.name} did not show the text:\n{tmux.screen(p.name)}")
    time.sleep(TITLE_HOLD + 0.5)  # Corvanel's title notice, nano's first status line
    pids = [tmux.pid(p.name) for p in progs]
    ticks = [cpu_ticks(pid) for pid in pids]
    time.sleep(idle)
    ticks = [cpu_ticks(pid) - t for pid, t in zip(pids, ticks)]
    figures = {"idle.cpu": ticks, "memory.rss": [resident_kb(pid) for pid in pids]}
    rows = {"bytes.type.end": [], "bytes.type.middle": [], "bytes.pgdn": [],
            "bytes.scroll": [], "bytes.menu": []}
    letters = iter("abcdefghijklmnopqrstuvwxyz" * 4)
    for p in progs:
        out = tmux.pipe(p.name)
        name = p.name
        for _ in range(20):  # to the middle of the text
            tmux.keys(name, "PageDown")
        tmux.keys(name, "End", "Enter")  # a new, empty line
        rows["bytes.type.end"].append(bytes_per(tmux, name, out, lambda: [(next(letters),)], n))
        # A line of words, typed into in its middle: the rest of it moves.
        tmux.text(name, " please call the radio office today"[:40 - n])
        tmux.keys(name, "Home", *(["Right"] * 20))
        rows["bytes.type.middle"].append(bytes_per(tmux, name, out, lambda: [(next(letters),)], n))
        tmux.keys(name, "PageDown")
        rows["bytes.pgdn"].append(bytes_per(tmux, name, out, lambda: ["PageDown"], n // 2 or 1))
        tmux.keys(name, *(["Down"] * 30))
        rows["bytes.scroll"].append(bytes_per(tmux, name, out, lambda: ["Down"], n))
        rows["bytes.menu"].append(bytes_per(tmux, name, out, lambda: [p.menu_open, p.menu_close],
                                            n // 2 or 1))
    figures.update(rows)
    return figures


def latencies(progs, smoke):
    """Key latency (first and last byte, median and p99) for letter, PgDn and
    menu keys; start-up to the first complete screen. The programs take
    turns key by key, so that the machine's load falls on both alike."""
    keys = 10 if smoke else 200
    quiet = 0.03
    starts = {p.name: [] for p in progs}
    for _ in range(2 if smoke else 5):
        for p in progs:
            prog = PtyProgram(p.argv, p.env)
            _, _, last = prog.answer(0.3, first_within=5)
            if p.name == "corvanel":  # the editor follows the title notice
                _, _, last = prog.answer(0.3, first_within=TITLE_HOLD + 2)
                last -= TITLE_HOLD
            starts[p.name].append(last - prog.started)
            prog.stop()
    figures = {"start.screen": [statistics.median(starts[p.name]) * 1000 for p in progs]}

    running = []
    for p in progs:
        prog = PtyProgram(p.argv, p.env)
        prog.answer(0.3, first_within=5)
        prog.answer(0.3, first_within=TITLE_HOLD + 1)
        for k in ("End", "Enter"):
            prog.key(KEYS[k], quiet)
        running.append((p, prog, {"letter": [], "pgdn": [], "menu": []}))
    for i in range(keys):
        for p, prog, samples in running:
            samples["letter"].append(prog.key(b"x", quiet))
            prog.key(KEYS["BSpace"], quiet)
    for p, prog, samples in running:
        prog.key(KEYS[p.top], quiet)
    for i in range(keys):
        for p, prog, samples in running:
            if i % 35 == 34:
                prog.key(KEYS[p.top], quiet)
            samples["pgdn"].append(prog.key(KEYS["PageDown"], quiet))
    for i in range(keys):
        for p, prog, samples in running:
            samples["menu"].append(prog.key(KEYS[p.menu_open], quiet))
            prog.key(KEYS[p.menu_close], 0.06)
    for p, prog, samples in running:
        prog.stop()
        for kind, got in samples.items():
            for which, at in (("first", 1), ("last", 2)):
                times = sorted(s[at] * 1000 for s in got if s[at] is not None)
                if len(times) < len(got):
                    raise RuntimeError(f"{p.name}: {len(got) - len(times)} {kind} keys got no answer")
                p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
                figures.setdefault(f"latency.{kind}.{which}.median", []).append(
                    statistics.median(times))
                figures.setdefault(f"latency.{kind}.{which}.p99", []).append(p99)
    return figures


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    smoke = "--smoke" in sys.argv
    tmux_rows = ["idle.cpu", "memory.rss", "bytes.type.end", "bytes.type.middle", "bytes.pgdn",
                 "bytes.scroll", "bytes.menu"]
    pty_rows = ["start.screen"] + [f"latency.{k}.{w}.{s}" for k in ("letter", "pgdn", "menu")
                                   for w in ("first", "last") for s in ("median", "p99")]
    work = tempfile.mkdtemp(prefix="corvanel-bench-")
    tmux = Tmux(work)
    figures, missing = {}, {}
    try:
        progs = programs(build, work)
        # Without nano, Corvanel's side still runs (so that the smoke run tries
        # it); its rows then say what is missing.
        if not shutil.which("nano"):
            progs = progs[:1]
            missing.update((row, "no nano here (apt-get install nano)") for row in tmux_rows + pty_rows)
        if shutil.which("tmux"):
            figures.update(tmux_figures(tmux, progs, smoke))
        else:
            missing.update((row, "no tmux here (apt-get install tmux)") for row in tmux_rows)
        tmux.stop()
        figures.update(latencies(progs, smoke))
    finally:
        tmux.stop()
        shutil.rmtree(work, ignore_errors=True)
    for row in tmux_rows + pty_rows:
        if row in missing:
            skip(row, missing[row])
        else:
            result(row, *figures[row])
    return 0


if __name__ == "__main__":
    sys.exit(main())
