"""The program on a sample BBS written by zovuvara-genbbs, as the sysop starts it."""

import glob
import os
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile

from harness import Terminal

GENBBS = os.environ.get("ZOVUVARA_GENBBS", "")
KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
BAR_KEYS = "  ENTER/SPACE Mark  Up/Down Move  ESC/Q End"
DOWN = "\x1b[B"
HEADER_SIZE = 194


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

    def test_the_areas_hold_the_files_their_databases_list(self):
        files_ra = self.read("BBS", "FILES.RA")
        checked = archives = 0
        for area in range(24):
            record = files_ra[168 * area:168 * (area + 1)]
            directory = record[47:47 + record[46]].decode("cp437")
            self.assertTrue(directory.startswith("C:\\"), directory)
            host = os.path.join(self.bbs, *directory[3:].strip("\\").split("\\"))
            header = self.read("BBS", "FDB", "HDR", "FDB%d.HDR" % (area + 1))
            for k in range(0, len(header), HEADER_SIZE):
                rec = header[k:k + HEADER_SIZE]
                name = rec[1:1 + rec[0]].decode("cp437")
                if not name:
                    continue  # a comment
                size, = struct.unpack("<i", rec[13:17])
                dos, = struct.unpack("<I", rec[61:65])
                path = os.path.join(host, name)
                info = os.stat(path)
                self.assertEqual(info.st_size, size, path)
                when = time.localtime(info.st_mtime)
                packed = ((when.tm_year - 1980) << 25 | when.tm_mon << 21 | when.tm_mday << 16
                          | when.tm_hour << 11 | when.tm_min << 5 | when.tm_sec // 2)
                self.assertEqual(packed, dos, path)
                checked += 1
                if name.endswith(".ZIP") and size >= 22:
                    archives += 1
                    with zipfile.ZipFile(path) as z:
                        self.assertIsNone(z.testzip(), path)
                        for member in z.infolist():
                            self.assertEqual(member.date_time, time.localtime(
                                info.st_mtime)[:5] + (when.tm_sec // 2 * 2,), path)
        self.assertGreater(checked, 200)
        self.assertGreater(archives, 50)

    def area_with_an_archive_on_top(self):
        """An area of the caller's (groups open to level 20) with a ZIP among the first
        three files it lists, so that the archive is on the first page."""
        for area in (2, 3, 4, 5, 6, 10, 11, 12, 13):
            header = self.read("BBS", "FDB", "HDR", "FDB%d.HDR" % area)
            records = [header[k:k + HEADER_SIZE] for k in range(0, len(header), HEADER_SIZE)]
            listed = [r[1:1 + r[0]] for r in records if r[0] and not r[71] & 0x21]
            if any(name.endswith(b".ZIP") for name in listed[:3]):
                return area
        self.fail("no area lists an archive on top")

    def test_view_lists_an_archive_and_waits_for_enter(self):
        term = self.start(["-FA:%d" % self.area_with_an_archive_on_top()])
        self.assertTrue(term.wait_for(KEY_BAR) or term.wait_for("End of list"), term.text())
        if "End of list" in term.text():
            term.send("x")
            self.assertTrue(term.wait_for(KEY_BAR), term.text())
        rows = [r for r, line in enumerate(term.screen.display)
                if line[:12].strip().endswith(".ZIP")]
        self.assertTrue(rows, term.text())
        name = term.screen.display[rows[0]][:12].strip()
        term.send("V")
        self.assertTrue(term.wait_for(BAR_KEYS), term.text())
        while term.screen.cursor.y != rows[0]:
            y = term.screen.cursor.y
            term.send(DOWN)
            end = time.monotonic() + 5
            while term.screen.cursor.y == y and time.monotonic() < end:
                term.pump(0.05)
        term.send("\r")
        self.assertTrue(term.wait_for("Press Enter to go back to the file list."), term.text())
        text = term.text()
        self.assertIn("Archive:  " + name, text)
        self.assertIn("FILE_ID.DIZ", text)
        self.assertIn(name[:-4] + ".EXE", text)
        self.assertNotIn(self.bbs, text)  # the caller never sees where the board lies
        term.send("\r")
        self.assertTrue(term.wait_for(KEY_BAR) or term.wait_for("End of list"), term.text())
        self.assertNotIn("Archive:", term.text())
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
