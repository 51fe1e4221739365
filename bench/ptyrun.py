"""A program on its own pseudo-terminal of 80 x 25, for the terminal benchmarks:
keys are written to the terminal and the program's answer is read back with the
time of its first and last byte."""
import fcntl
import os
import select
import struct
import subprocess
import termios
import time


class PtyProgram:
    """Starts argv on a new pseudo-terminal (its controlling terminal) of the size."""

    def __init__(self, argv, env, cwd=None, cols=80, rows=25):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(
            argv, env=env, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.fd = master
        os.set_blocking(master, False)
        self.total = 0

    def read_for(self, seconds):
        """Everything the program writes within the time; bytes, time of the last byte."""
        end = time.perf_counter() + seconds
        data, last = b"", None
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return data, last
            chunk = self._read(left)
            if chunk:
                data += chunk
                last = time.perf_counter()

    def answer(self, quiet, first_within=2.0):
        """Reads until the program has been quiet for `quiet` seconds; returns
        (bytes, time of the first byte, time of the last byte), None times when
        nothing came within first_within."""
        data, first, last = b"", None, None
        deadline = time.perf_counter() + first_within
        while True:
            now = time.perf_counter()
            limit = (last + quiet - now) if last else (deadline - now)
            if limit <= 0:
                return data, first, last
            chunk = self._read(limit)
            if chunk:
                last = time.perf_counter()
                first = first or last
                data += chunk

    def key(self, key_bytes, quiet):
        """Writes a key and reads its answer: (bytes, seconds to the first
        byte, seconds to the last byte)."""
        self.answer(quiet, first_within=0)  # what is left of an earlier answer
        start = time.perf_counter()
        os.write(self.fd, key_bytes)
        data, first, last = self.answer(quiet)
        if first is None:
            return data, None, None
        return data, first - start, last - start

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return b""
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # the program has ended (EIO)
            time.sleep(min(timeout, 0.01))
            return b""
        self.total += len(chunk)
        return chunk

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.fd)
