"""Tagging as a caller in a local call does it: the selection bar, a refusal, a password and
the tag list handed back to the host."""

import os
import stat
import struct
import unittest

from listbbs import CHECK_MARK, Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
BAR_KEYS = "  ENTER/SPACE Mark  Up/Down Move  ESC/Q End"
DOWN = "\x1b[B"
USER = 241  # the user record in EXITINFO.BBS

VIEWER = """#!/bin/sh
grep -a -c 'Out of the directory' 'ZOVUVARA.$$$' > swapped.txt
for a in "$@"; do printf '%s\\n' "$a"; done > args.txt
"""


def tag_record(name, area, size=0):
    tag = bytearray(50)
    tag[0:1 + len(name)] = bytes([len(name)]) + name.encode("cp437")
    tag[30:32] = struct.pack("<H", area)
    tag[34:38] = struct.pack("<i", size)
    return bytes(tag)


class Tagging(unittest.TestCase):
    def wait(self, term, predicate, what):
        self.assertTrue(wait_screen(term, predicate), "%s; screen:\n%s" % (what, term.text()))

    def wait_row(self, term, number, text):
        self.wait(term, lambda t: text in row(t, number), "row %d without %r" % (number, text))

    def test_tags_with_enter_and_space_a_refusal_a_password_and_the_tag_list(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        # Page order is not name order; BIG.ZIP breaks the day's limit of 8 KB.
        bbs.set_area_files(1, [
            ({"name": "M1.ZIP", "size": 2048}, ["First"]),
            ({"name": "K2.ZIP", "size": 3000, "password": "Key"}, ["Locked"]),
            ({"name": "BIG.ZIP", "size": 20000}, ["Too big"]),
            ({"name": "FREE.ZIP", "size": 50000, "attributes": 0x04}, ["Free"]),
        ])
        # No ratios, 8 KB for the day, credit enough for any cost.
        os.remove(bbs.path("BBS", "LIMITS.RA"))
        exitinfo = bytearray(bbs.read("NODE1", "EXITINFO.BBS"))
        exitinfo[1305:1307] = struct.pack("<H", 8)
        exitinfo[USER + 440:USER + 448] = struct.pack("<ii", 10000, 0)
        exitinfo[USER + 955:USER + 957] = struct.pack("<H", 1)
        with open(bbs.path("NODE1", "EXITINFO.BBS"), "wb") as f:
            f.write(bytes(exitinfo))
        # Tags of an earlier call, in area 2 and in area 1, out of order and of no size.
        with open(bbs.path("NODE1", "TAGLIST.RA"), "wb") as f:
            f.write(tag_record("AAA.ZIP", 2) + tag_record("ZZZ.ZIP", 1))

        term = bbs.start(["-T", "-FA:1"])
        self.addCleanup(term.close)
        self.wait(term, lambda t: "End of list" in row(t, 24) or KEY_BAR in row(t, 24),
                  "no first page")
        if "End of list" in row(term, 24):
            term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        rows = {row(term, r)[:12].strip(): r for r in range(2, 24)}
        for name in ("M1.ZIP", "K2.ZIP", "BIG.ZIP", "FREE.ZIP"):
            self.assertIn(name, rows)

        def mark(name):
            return row(term, rows[name])[12:13]

        term.send("T")
        self.wait_row(term, 24, BAR_KEYS)
        term.send("\r")
        self.wait(term, lambda t: mark("M1.ZIP") == CHECK_MARK and "3 files 2 KB" in row(t, 24)
                  and t.screen.cursor.y == rows["K2.ZIP"] - 1, "M1.ZIP not tagged")
        term.send(" ")
        self.wait_row(term, 24, "Enter the password:")
        term.send("key\r")
        self.wait(term, lambda t: mark("K2.ZIP") == CHECK_MARK and "4 files 5 KB" in row(t, 24)
                  and t.screen.cursor.y == rows["BIG.ZIP"] - 1, "K2.ZIP not tagged")
        term.send("\r")
        refusal = " " * 21 + "This would exceed your download limit!"
        self.wait(term, lambda t: row(t, 24) == refusal, "no refusal")
        self.assertEqual(mark("BIG.ZIP"), " ")
        term.send("x")
        self.wait_row(term, 24, BAR_KEYS)
        # Keys typed ahead are dropped: the next key waits until the highlight has moved
        # (the cursor stands after the highlighted name).
        term.send(DOWN)
        self.wait(term, lambda t: t.screen.cursor.y == rows["FREE.ZIP"] - 1, "no move down")
        term.send(" ")
        self.wait(term, lambda t: mark("FREE.ZIP") == CHECK_MARK and "5 files 54 KB" in row(t, 24),
                  "FREE.ZIP not tagged")
        term.send("q")
        self.wait(term, lambda t: KEY_BAR in row(t, 24) and "5 files 54 KB" in row(t, 24),
                  "no key bar after the bar")
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

        data = bbs.read("NODE1", "TAGLIST.RA")
        records = [data[i:i + 50] for i in range(0, len(data), 50)]
        listed = [(struct.unpack("<H", r[30:32])[0], r[1:1 + r[0]].decode()) for r in records]
        self.assertEqual(listed, [(1, "FREE.ZIP"), (1, "K2.ZIP"), (1, "M1.ZIP"), (1, "ZZZ.ZIP"),
                                  (2, "AAA.ZIP")])
        free = records[0]
        self.assertEqual(free[29] & 0x04, 0x04)
        self.assertEqual(struct.unpack("<i", free[34:38])[0], 50000)
        self.assertEqual(records[1][14:14 + records[1][13]], b"Key")

    def test_earlier_tags_past_2_gib_still_count_against_the_limit(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_area_files(1, [({"name": "SMALL.ZIP", "size": 20000}, ["Twenty kilobytes"])])
        os.remove(bbs.path("BBS", "LIMITS.RA"))
        exitinfo = bytearray(bbs.read("NODE1", "EXITINFO.BBS"))
        exitinfo[1305:1307] = struct.pack("<H", 8)  # 8 KB for the day
        with open(bbs.path("NODE1", "EXITINFO.BBS"), "wb") as f:
            f.write(bytes(exitinfo))
        # Three gigabytes tagged in an earlier call: more than 32 bits of bytes hold.
        earlier = b"".join(tag_record(name, 2, 1000000000)
                           for name in ("G1.ISO", "G2.ISO", "G3.ISO"))
        with open(bbs.path("NODE1", "TAGLIST.RA"), "wb") as f:
            f.write(earlier)

        term = bbs.start(["-T", "-FA:1"])
        self.addCleanup(term.close)
        self.wait_row(term, 24, "End of list")
        term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        # Too many kilobytes for the room before the gauge: gigabytes, and a blank.
        self.assertEqual(row(term, 24)[42:68], "Restart   3 files 2.8 GB [")
        term.send("T")
        self.wait_row(term, 24, BAR_KEYS)
        term.send("\r")
        refusal = " " * 21 + "This would exceed your download limit!"
        self.wait(term, lambda t: row(t, 24) == refusal, "no refusal")
        self.assertEqual(row(term, 2)[12:13], " ")
        # The message drops keys typed before it waits for one: the caller presses again.
        for _ in range(20):
            term.send("x")
            if wait_screen(term, lambda t: BAR_KEYS in row(t, 24), timeout=0.5):
                break
        self.wait_row(term, 24, BAR_KEYS)
        self.assertIn("  3 files 2929688 KB", row(term, 24))
        term.send("q")
        self.wait_row(term, 24, KEY_BAR)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)
        # The host gets its tags back as they were, sizes in their 32 bits.
        self.assertEqual(bbs.read("NODE1", "TAGLIST.RA"), earlier)

    def test_view_runs_the_viewer_on_the_real_file_and_never_on_a_path(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        # CONFIG.RA of the generator names C:\\BBS\\UTIL\\ARCVIEW.SH @; area 1 lies in
        # C:\\FILES\\UPLOADS\\.
        names = [n for n in os.listdir(bbs.path("BBS", "UTIL")) if n.upper() == "ARCVIEW.SH"]
        viewer = bbs.path("BBS", "UTIL", (names or ["ARCVIEW.SH"])[0])
        with open(viewer, "w") as f:
            f.write(VIEWER)
        os.chmod(viewer, stat.S_IRWXU)
        os.makedirs(bbs.path("FILES", "UPLOADS"), exist_ok=True)
        with open(bbs.path("FILES", "UPLOADS", "new.zip"), "wb") as f:
            f.write(b"PK")
        bbs.set_area_files(1, [
            ({"name": "NEW.ZIP", "size": 2}, ["New"]),
            ({"name": "..\\X.ZIP", "size": 2}, ["Out of the directory"]),
        ])
        args = os.path.join(bbs.node, "args.txt")
        term = bbs.start(["-FA:1"])
        self.addCleanup(term.close)
        self.wait_row(term, 24, "End of list")
        term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        term.send("V")
        self.wait_row(term, 24, BAR_KEYS)
        term.send("\r")
        # The page is drawn again after the viewer.
        self.wait(term, lambda t: os.path.exists(args) and "End of list" in row(t, 24),
                  "no view")
        with open(args) as f:
            self.assertEqual(f.read(), bbs.path("FILES", "UPLOADS", "new.zip") + "\n")
        os.remove(args)
        # The lister's lists, a description line on the page among them, were in the swap
        # file while the viewer ran.
        with open(os.path.join(bbs.node, "swapped.txt")) as f:
            self.assertGreater(int(f.read()), 0)
        term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        term.send("V")
        self.wait_row(term, 24, BAR_KEYS)
        term.send(DOWN)
        self.wait(term, lambda t: t.screen.cursor.y == 3, "no move down")
        term.send("\r")
        self.wait_row(term, 24, "End of list")
        self.assertFalse(os.path.exists(args))
        term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
