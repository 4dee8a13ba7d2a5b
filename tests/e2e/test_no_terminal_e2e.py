"""Started without any terminal, as a BBS or a script starts it: what no console shows
reaches standard error, and never the caller's line."""

import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from harness import BINARY
from listbbs import GENBBS

ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}


class NoTerminal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.root = self.dir.name

    def lone_binary(self):
        """The program in a directory of its own, without the screen file beside it."""
        bindir = tempfile.TemporaryDirectory()
        self.addCleanup(bindir.cleanup)
        path = os.path.join(bindir.name, "zovuvara")
        shutil.copy2(BINARY, path)
        return path

    def run_program(self, args, cwd, env=ENV, **streams):
        # A session of its own: no controlling terminal to fall back on.
        return subprocess.run(args, cwd=cwd, env=env, timeout=60, start_new_session=True,
                              **streams)

    def test_start_up_error_goes_to_standard_error(self):
        proc = self.run_program([self.lone_binary()], self.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr, b"Cannot locate ZOVUVARA.BBS!\n")

    def test_every_message_in_order(self):
        with open(os.path.join(self.root, "ZOVUVARA.BBS"), "wb") as f:
            f.write(b"screens")
        proc = self.run_program([BINARY, "X", "-FA:0"], self.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.decode().splitlines(),
                         ["Unknown parameter: X", "Wrong value: -FA:0", "Cannot find CONFIG.RA"])

    def test_nothing_on_standard_error_that_is_the_callers_line(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        with theirs:
            proc = self.run_program([self.lone_binary()], self.root, stdin=theirs,
                                    stdout=theirs, stderr=theirs)
        self.assertEqual(proc.returncode, 1)
        ours.setblocking(False)
        try:
            said = ours.recv(4096)
        except BlockingIOError:
            said = b""
        self.assertEqual(said, b"")

    def test_error_in_a_remote_call_without_a_console(self):
        """The caller is on standard input/output; the host's files turn out incomplete
        after the call began."""
        subprocess.run([GENBBS, "--out", self.root, "--areas", "2", "--files", "3",
                        "--port", "1"], check=True, stdout=subprocess.DEVNULL)
        os.remove(os.path.join(self.root, "BBS", "FGROUPS.RA"))
        env = dict(ENV, ZOVUVARA_DRIVE_C=self.root, RA="C:\\BBS",
                   ZOVUVARA="C:\\DOORS\\ZOVUVARA")
        caller_in_r, caller_in_w = os.pipe()
        self.addCleanup(os.close, caller_in_w)
        with os.fdopen(caller_in_r, "rb") as caller_in:
            proc = self.run_program([BINARY, "-D:C:\\NODE1"], os.path.join(self.root, "NODE1"),
                                    env=env, stdin=caller_in, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr, b"Cannot find FGROUPS.RA\n")
        self.assertNotIn(b"FGROUPS", proc.stdout)


if __name__ == "__main__":
    unittest.main()
