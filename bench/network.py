#!/usr/bin/env python3
"""Figures of whole runs against the simulator:

- transfer.5k, transfer.50k: Corvanel /B sends a file of 5 KB (50 KB) to the
  simulator's echo station, which sends it back, on a simulated modem that
  paces every byte at 4800 baud (pace=1). Measured: seconds from the start to
  the end of the program. Bound: the protocol's own waits (the title notice's
  second, the pauses and answer waits of the modem exchange, a listening
  period of 45 ticks before the file, after each packet and twice after the
  file) plus the wire time of what must cross the line in turn (the last
  packet out, and every packet of the echo).
- demo.startup: `make run`'s demo (tools/demo.sh) from its start to a usable
  editor (the start-up transfer run over: its end notice passes every key on
  to the editor), against the sum of the waits that run makes by protocol.

Prints "ROW corvanel bound" per figure. Usage: network.py BUILD [--smoke]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyrun import PtyProgram  # noqa: E402

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OWN, ECHO = "0A0B0C12AB34CD", "0D0E0F56CD78EF"
TICK = 65536 / 1193180  # seconds
BYTE = 10 / 4800  # seconds on the wire at 4800 baud, 8N1
LISTEN = 45 * TICK
TITLE = 1.0
CHECK = 0.2 + 0.5 + 0.3  # the lone CR's pauses, then "I7"
COMMAND = 0.3  # every command waits this long for its answer
CARRIER = 1.2 + 1.2  # the carrier wait's pause, the pause before going on line
HEADER = 38  # bytes of a packet header with two 14-digit addresses
LIMIT = 490


def result(row, corvanel, bound):
    print(f"{row} {corvanel:.6g} {bound:.6g}", flush=True)


def packets_of(data, name):
    """Lengths of the packets a file is framed into."""
    stream = bytearray(b"\x02\\" + name.encode() + b"\r")
    for b in data:
        stream += bytes([0x10, b + 0x20]) if b in (1, 2, 3, 0x10) else bytes([b])
    stream.append(3)
    limit, lengths, pos = LIMIT - HEADER, [], 0
    while len(stream) - pos >= limit:
        n = limit - 1 if stream[pos + limit - 2] == 0x10 else limit
        lengths.append(HEADER + n)
        pos += n - 1
    lengths.append(HEADER + len(stream) - pos)
    return lengths


def start_simulator(build, work, *stations):
    log = os.path.join(work, "netsim.log")
    sim = subprocess.Popen([os.path.join(build, "corvanel-netsim"), *stations, "--log", log],
                           stdout=subprocess.PIPE, text=True)
    urls = {}
    for line in sim.stdout:
        words = line.split()
        if words[:1] == ["station"] and len(words) > 2 and words[2].startswith("rfc2217://"):
            urls[words[1]] = words[2]
        if words == ["ready"]:
            return sim, urls, log
    raise RuntimeError("the simulator did not start")


def corvanel_env(home, url):
    env = {k: v for k, v in os.environ.items() if not k.startswith("CORVANEL_")}
    env.update(TERM="tmux-256color", LANG="C", CORVANEL_HOME=home, CORVANEL_COM1=url)
    return env


def write_home(home, comport):
    subprocess.run(["bash", os.path.join(SRC, "tools/demo.sh"), "--write-config", home,
                    "Bench User", OWN, str(comport)], check=True)


def transfer(build, size, seed):
    """Seconds of one batch run that sends `size` bytes and gets them back, and its bound."""
    work = tempfile.mkdtemp(prefix="corvanel-bench-")
    try:
        sim, urls, _ = start_simulator(build, work, "--modem", f"{OWN},port=0,pace=1,configured=1",
                                       "--echo", ECHO)
        home = os.path.join(work, "home")
        write_home(home, 1)
        os.makedirs(os.path.join(home, "OUT"))
        data = random.Random(seed).randbytes(size)
        with open(os.path.join(home, "OUT", "FILE.BIN"), "wb") as f:
            f.write(data)
        with open(os.path.join(home, "TZR.JOB"), "wb") as f:
            f.write(f"{ECHO},C:\\OUT\\FILE.BIN\r\n".encode())
        prog = PtyProgram([os.path.join(build, "corvanel"), "/B"], corvanel_env(home, urls[OWN]))
        while prog.proc.poll() is None:
            prog.read_for(0.2)
        seconds = time.perf_counter() - prog.started
        prog.stop()
        sim.terminate()
        sim.wait()
        with open(os.path.join(home, "FILE.BIN"), "rb") as f:
            if f.read() != data:
                raise RuntimeError(f"the {size}-byte file did not come back whole")
        lengths = packets_of(data, "FILE.BIN")
        waits = TITLE + CHECK + COMMAND + CARRIER + COMMAND + (len(lengths) + 3) * LISTEN
        wire = (lengths[-1] + sum(lengths)) * BYTE
        return seconds, waits + wire
    finally:
        shutil.rmtree(work, ignore_errors=True)


def demo_startup(build):
    """Seconds from the demo's start to a usable editor, and the protocol's waits."""
    work = tempfile.mkdtemp(prefix="corvanel-bench-")
    tmux = ["tmux", "-S", os.path.join(work, "tmux.socket"), "-f", "/dev/null"]
    try:
        for program in ("corvanel", "corvanel-netsim"):  # a fresh demo folder per run
            os.symlink(os.path.join(build, program), os.path.join(work, program))
        env = corvanel_env("", "")
        del env["CORVANEL_HOME"], env["CORVANEL_COM1"]
        start = time.time()
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                               f"bash {SRC}/tools/demo.sh {work}"], env=env, check=True)
        log = os.path.join(work, "demo", "netsim.log")
        usable = None
        while time.time() - start < 60:
            text = open(log, errors="replace").read() if os.path.exists(log) else ""
            if "line released" in text:
                screen = subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                                        text=True).stdout
                if "Quit" in screen:
                    usable = time.time()
                    break
            time.sleep(0.01)
        if usable is None:
            raise RuntimeError("the demo did not reach its editor")
        # The run configures the new modem: four register queries, C1 and the
        # four set-up commands; no file waits, so it listens twice.
        waits = TITLE + CHECK + 4 * COMMAND + 5 * COMMAND + CARRIER + COMMAND + 2 * LISTEN
        return usable - start, waits
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    smoke = "--smoke" in sys.argv
    if smoke:
        result("transfer.small", *transfer(build, 300, 1))
        return 0
    result("transfer.5k", *transfer(build, 5 * 1024, 5))
    result("transfer.50k", *transfer(build, 50 * 1024, 50))
    result("demo.startup", *demo_startup(build))
    return 0


if __name__ == "__main__":
    sys.exit(main())
