"""The program on a sample BBS written by zovuvara-genbbs, as the sysop starts it."""

import glob
import os
import subprocess
import tempfile
import time
import unittest

from harness import Terminal

GENBBS = os.environ.get("ZOVUVARA_GENBBS", "")


class SampleBbs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.bbs = self.dir.name
        subprocess.run([GENBBS, "--out", self.bbs, "--areas", "24", "--files", "20",
                        "--seed", "7", "--today", "2026-12-12", "--tags", "2"], check=True)
        self.node = os.path.join(self.bbs, "NODE1")
        self.env = {"ZOVUVARA_DRIVE_C": self.bbs, "RA": "C:\\BBS",
                    "ZOVUVARA": "C:\\DOORS\\ZOVUVARA"}

    def start(self, args):
        term = Terminal(["-D:C:\\NODE1"] + args, self.node, self.env)
        self.addCleanup(term.close)
        return term

    def read(self, *parts):
        with open(os.path.join(self.bbs, *parts), "rb") as f:
            return f.read()

    def wait_for_file(self, term, pattern, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = glob.glob(os.path.join(self.bbs, pattern))
            if found:
                term.pump(0.2)  # let the program finish writing
                return found[0]
            term.pump(0.05)
        self.fail("no %s; screen:\n%s" % (pattern, term.text()))

    def test_browsing_writes_the_activity_line_and_the_log(self):
        term = self.start(["-T"])
        userdoes = self.wait_for_file(term, "BBS/SEMA/USERDOES.*")
        with open(userdoes, "rb") as f:
            self.assertEqual(f.read(), b'Browsing "C and C++ Sources" with Velt Lister\r\n')
        log = self.read("BBS", "LOGS", "RA.LOG")
        self.assertRegex(log, rb'^> \d\d-[A-Z][a-z]{2} \d+:\d+ VELT\d{3} '
                              rb'Browsing "C and C\+\+ Sources"\r\n$')

    def test_a_search_names_itself(self):
        term = self.start(["-N"])
        userdoes = self.wait_for_file(term, "BBS/SEMA/USERDOES.*")
        with open(userdoes, "rb") as f:
            self.assertEqual(f.read(), b"Searching for new files with Velt Lister\r\n")

    def test_an_area_of_the_sysops_group_cannot_be_viewed(self):
        exitinfo = self.read("NODE1", "EXITINFO.BBS")
        taglist = self.read("NODE1", "TAGLIST.RA")
        term = self.start(["-T", "-FA:20"])  # Sysop Utilities: a group of level 100
        self.assertTrue(term.wait_for("You cannot view this area!"), term.text())
        self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(self.read("NODE1", "EXITINFO.BBS"), exitinfo)
        self.assertEqual(self.read("NODE1", "TAGLIST.RA"), taglist)

    def test_an_area_that_is_not_there(self):
        term = self.start(["-FA:99"])
        self.assertTrue(term.wait_for("You cannot view this area!"), term.text())
        self.assertTrue(term.wait_for("File area 99 is not in FILES.RA"), term.text())
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
