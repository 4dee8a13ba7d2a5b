"""Runs the real program with the caller (or the sysop) on a pseudo-terminal and reads the
screen through a terminal emulator, as a person at that terminal would see it."""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import pyte

BINARY = os.environ.get("ZOVUVARA_BINARY", "")


def read_within(seconds, source, read, take):
    """Hands `take` every chunk that `read` gets from `source` within the time given; stops
    early once nothing comes, or the other end has closed."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([source], [], [], left)
        if not ready:
            return
        try:
            chunk = read()
        except OSError:
            return
        if not chunk:
            return
        take(chunk)


class Terminal:
    """One run of the program on a pseudo-terminal of the given size."""

    def __init__(self, args, cwd, env=None, columns=80, rows=25, binary=None):
        binary = binary or BINARY
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        full_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "TERM": "xterm",
            "LANG": "C.UTF-8",
        }
        if env:
            full_env.update(env)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                os.execve(binary, [binary] + list(args), full_env)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.exit_code = None

    def pump(self, seconds=0.05):
        """Reads what the program wrote within the time given."""
        read_within(seconds, self.fd, lambda: os.read(self.fd, 65536), self._take)

    def _take(self, data):
        self.raw += data
        self.stream.feed(data)

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def wait_for(self, needle, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if needle in self.text():
                return True
            self.pump(0.05)
            if self.poll_exit() is not None and needle not in self.text():
                self.pump(0.2)
                return needle in self.text()
        return needle in self.text()

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        os.write(self.fd, data)

    def poll_exit(self):
        if self.exit_code is None:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                # Already collected (a kill after a timeout): it has ended.
                self.exit_code = -1
                return self.exit_code
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)
        return self.exit_code

    def wait_exit(self, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            if self.poll_exit() is not None:
                self.pump(0.1)
                return self.exit_code
        self.kill()
        raise AssertionError("the program did not end; screen:\n" + self.text())

    def kill(self):
        if self.poll_exit() is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)

    def close(self):
        self.kill()
        os.close(self.fd)
