"""A BBS that hands the caller's socket over in DOOR32.SYS: the program's standard input and
output lead nowhere, the caller is on descriptor 37, through each driver."""

import os
import socket
import subprocess
import time
import unittest

import pyte

from harness import BINARY
from listbbs import Bbs

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
HANDLE = 37


class SocketCaller:
    """The caller's end of the socket, read through a terminal emulator."""

    def __init__(self, sock):
        self.sock = sock
        self.sock.setblocking(False)
        self.raw = bytearray()
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)

    def pump(self, seconds=0.05):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                data = self.sock.recv(65536)
            except BlockingIOError:
                time.sleep(0.01)
                continue
            if not data:
                return
            self.raw += data
            # Telnet commands are no text: the emulator gets the rest.
            self.stream.feed(strip_telnet(data))

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def wait_for(self, needle, timeout=30.0):
        end = time.monotonic() + timeout
        while needle not in self.text() and time.monotonic() < end:
            self.pump(0.05)
        return needle in self.text()


def strip_telnet(data):
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == 0xFF and i + 1 < len(data):
            if data[i + 1] == 0xFF:
                out.append(0xFF)
                i += 2
            elif data[i + 1] in (251, 252, 253, 254):
                i += 3
            else:
                i += 2
            continue
        out.append(data[i])
        i += 1
    return bytes(out)


class Door32(unittest.TestCase):
    def start(self, door32, fossil=False, door_sys_port=None):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        if door_sys_port is not None:
            bbs.set_port(door_sys_port)
        with open(bbs.path("NODE1", "door32.sys"), "wb") as f:
            f.write(door32)
        near, far = socket.socketpair()
        self.addCleanup(near.close)
        env = dict(bbs.env)
        env.update({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                    "ZOVUVARA_CONSOLE": "none"})
        if fossil:
            env["ZOVUVARA_FOSSIL"] = "1"
        os.dup2(far.fileno(), HANDLE)
        far.close()
        try:
            proc = subprocess.Popen([BINARY, "-D:C:\\NODE1", "-T"], cwd=bbs.node, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, pass_fds=(HANDLE,))
        finally:
            os.close(HANDLE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return bbs, SocketCaller(near), proc

    def socket_call(self, fossil):
        bbs, caller, proc = self.start(b"2\r\n%d\r\nSample BBS\r\n" % HANDLE, fossil)
        before = os.stat(bbs.path("NODE1", "EXITINFO.BBS")).st_ino
        self.assertTrue(caller.wait_for(KEY_BAR), caller.text())
        # A socket handed over as telnet is spoken to in telnet: the opening comes first.
        self.assertTrue(bytes(caller.raw).startswith(b"\xff\xfb\x01"), bytes(caller.raw[:12]))
        caller.sock.send(b"h")
        self.assertTrue(caller.wait_for("Keys of the file list"), caller.text())
        caller.sock.send(b"\r")
        self.assertTrue(caller.wait_for(KEY_BAR), caller.text())
        caller.sock.send(b"q")
        caller.pump(0.5)
        self.assertEqual(proc.wait(timeout=30), 0)
        # The hand-back happened: EXITINFO.BBS was written anew and put in place.
        self.assertNotEqual(os.stat(bbs.path("NODE1", "EXITINFO.BBS")).st_ino, before)
        return caller

    def test_a_telnet_socket_through_the_internal_driver(self):
        self.socket_call(fossil=False)

    def test_a_telnet_socket_through_the_fossil_driver(self):
        self.socket_call(fossil=True)

    def test_a_handle_that_is_not_open_falls_back_and_says_so(self):
        bbs, caller, proc = self.start(b"2\r\n987\r\n", door_sys_port=1)
        # DOOR.SYS names COM1, on standard input, which is empty: the carrier is gone.
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 2)
        self.assertIn(b"DOOR32.SYS not used: handle 987 is not open", err)


if __name__ == "__main__":
    unittest.main()
