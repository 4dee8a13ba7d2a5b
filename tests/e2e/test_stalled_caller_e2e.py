"""A caller whose client stops reading but keeps the connection open: the program's output
backs up, and still the idle limit ends the call with the hand-back and exit code 0, on a
terminal, a socket and a serial line, through each driver. A caller who hangs up while the
output is backed up is a lost carrier (exit code 2, nothing handed back). The clock runs
twenty times as fast (faketime), so that the two minutes of the idle limit pass in six
seconds."""

import glob
import os
import select
import shutil
import socket
import time
import unittest

from listbbs import Bbs

FAKETIME = shutil.which("faketime")
SPEED = 20
IDLE_LIMIT = 120
# The end may come this much after the idle limit (in the program's seconds).
GRACE = 15
# Part of the first page, as the bytes come (the key bar has colour codes between letters).
FIRST_PAGE = b"Uploader: "


class Line:
    """The caller's end of one kind of line, and how the program is told of it."""

    def __init__(self, kind, bbs, test):
        self.kind = kind
        self.fd = None
        self.sock = None
        self.pass_fds = []
        if kind == "socket":
            ours, theirs = socket.socketpair()
            # Small buffers: a few pages fill the connection.
            theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
            ours.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            os.set_inheritable(theirs.fileno(), True)
            bbs.env["ZOVUVARA_COM1"] = "fd:%d" % theirs.fileno()
            self.sock, self.theirs = ours, theirs
            test.addCleanup(theirs.close)
            test.addCleanup(ours.close)
        elif kind == "serial":
            master, slave = os.openpty()
            bbs.env["ZOVUVARA_COM1"] = os.ttyname(slave)
            self.fd = master
            test.addCleanup(os.close, slave)
        else:
            bbs.env.pop("ZOVUVARA_COM1", None)

    def attach(self, term):
        if self.kind == "terminal":
            self.fd = term.fd
        if self.kind == "socket":
            # The program has its copy now.
            self.theirs.close()

    def send(self, data):
        if self.sock:
            self.sock.send(data)
        else:
            os.write(self.fd, data)

    def read_until(self, needle, timeout=10):
        seen = b""
        deadline = time.monotonic() + timeout
        while needle not in seen and time.monotonic() < deadline:
            if self.sock:
                self.sock.settimeout(0.1)
                try:
                    seen += self.sock.recv(65536)
                except socket.timeout:
                    pass
            else:
                ready, _, _ = select.select([self.fd], [], [], 0.1)
                if ready:
                    seen += os.read(self.fd, 65536)
        return needle in seen

    def hang_up(self, term):
        if self.sock:
            self.sock.close()
        elif self.kind == "terminal":
            os.close(term.fd)
            term.fd = os.open("/dev/null", os.O_RDONLY)  # so that cleanup closes something
        else:
            os.close(self.fd)


@unittest.skipUnless(FAKETIME, "faketime is not installed")
class StalledCaller(unittest.TestCase):
    def start(self, kind, fossil, fast_clock=True):
        bbs = Bbs(areas=3, files=200)
        self.addCleanup(bbs.cleanup)
        bbs.set_port(1)
        bbs.env["ZOVUVARA_CONSOLE"] = "none"
        if fossil:
            bbs.env["ZOVUVARA_FOSSIL"] = "1"
        line = Line(kind, bbs, self)
        term = bbs.start([], clock="+0 x%d" % SPEED if fast_clock else None)
        self.addCleanup(term.close)
        line.attach(term)
        self.assertTrue(line.read_until(FIRST_PAGE), "no first page")
        activity = glob.glob(bbs.path("**", "USERDOES.1"), recursive=True)
        self.assertEqual(len(activity), 1)
        return bbs, line, term, activity[0]

    def stall(self, line):
        """The caller asks for page after page and reads none of them."""
        for _ in range(30):
            line.send(b"\r")
            time.sleep(0.1)
        return time.monotonic()

    def wait_exit(self, term, seconds):
        deadline = time.monotonic() + seconds
        while term.poll_exit() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        return term.poll_exit()

    def stalled_until_idle(self, kind, fossil):
        bbs, line, term, activity = self.start(kind, fossil)
        last_key = self.stall(line)
        code = self.wait_exit(term, (IDLE_LIMIT + GRACE) / SPEED)
        waited = (time.monotonic() - last_key) * SPEED
        self.assertEqual(code, 0, "still running %d s after the last key" % waited)
        # Handed back: the activity line for the host is gone.
        self.assertFalse(os.path.exists(activity))

    def stalled_then_hung_up(self, kind, fossil):
        # On the real clock: the hang-up must be seen at once, not at a limit (and the
        # program itself gets the terminal's hang-up, not a wrapper around it).
        bbs, line, term, activity = self.start(kind, fossil, fast_clock=False)
        self.stall(line)
        line.hang_up(term)
        self.assertEqual(self.wait_exit(term, 5), 2)
        # Nothing handed back on a lost carrier.
        self.assertTrue(os.path.exists(activity))

    def test_terminal_internal_driver(self):
        self.stalled_until_idle("terminal", fossil=False)

    def test_terminal_fossil(self):
        self.stalled_until_idle("terminal", fossil=True)

    def test_socket_internal_driver(self):
        self.stalled_until_idle("socket", fossil=False)

    def test_socket_fossil(self):
        self.stalled_until_idle("socket", fossil=True)

    def test_serial_internal_driver(self):
        self.stalled_until_idle("serial", fossil=False)

    def test_serial_fossil(self):
        self.stalled_until_idle("serial", fossil=True)

    def test_hang_up_while_stalled(self):
        for kind, fossil in (("terminal", True), ("socket", False), ("serial", True)):
            with self.subTest(kind=kind, fossil=fossil):
                self.stalled_then_hung_up(kind, fossil)


if __name__ == "__main__":
    unittest.main()
