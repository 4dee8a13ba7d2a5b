"""The list screen as a caller in a local call sees it: pages, keys, searches and the end."""

import datetime
import os
import struct
import unittest

from listbbs import (CHECK_MARK, FULL_BLOCK, HALF_BLOCK, HORIZONTAL, Bbs, dos_date, row,
                     wait_screen)

TODAY = datetime.date.today()
KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
UP, DOWN, HOME, END = "\x1b[A", "\x1b[B", "\x1b[H", "\x1b[F"


def numbered(prefix, count, lines=1):
    """Files PREFIX1.ZIP ... with `lines` description lines each."""
    return [({"name": "%s%d.ZIP" % (prefix, i)},
             ["%s%d line %d" % (prefix, i, k) for k in range(1, lines + 1)])
            for i in range(1, count + 1)]


class ListScreen(unittest.TestCase):
    def bbs(self, **kwargs):
        bbs = Bbs(**kwargs)
        self.addCleanup(bbs.cleanup)
        return bbs

    def start(self, bbs, args):
        term = bbs.start(args)
        self.addCleanup(term.close)
        return term

    def wait_row(self, term, number, text):
        ok = wait_screen(term, lambda t: text in row(t, number))
        self.assertTrue(ok, "row %d without %r; screen:\n%s" % (number, text, term.text()))

    def key(self, term, keys, number, text):
        """Sends keys, then waits until the row shows the text."""
        term.send(keys)
        self.wait_row(term, number, text)

    def quit(self, term):
        if "End of list" in row(term, 24):
            self.key(term, "x", 24, KEY_BAR)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_browsing_shows_title_file_line_description_and_key_bar(self):
        bbs = self.bbs()
        bbs.set_area_files(1, [
            ({"name": "TOOLS.ZIP", "size": 1025, "downloads": 7, "cost": 12,
              "password": "SESAME", "uploader": "Brom Kettering",
              "file_date": dos_date(datetime.date(1997, 3, 5)),
              "second_date": dos_date(TODAY)},
             ["Disk tools for DOS.", "Works with EMS."]),
            ({"name": "OLD.ARJ", "size": 0, "attributes": 0x04},
             ["An old one."]),
        ])
        # TOOLS.ZIP was tagged before: a TAGLIST.RA record of area 1, 1025 bytes.
        tag = bytearray(50)
        tag[0:10] = b"\x09TOOLS.ZIP"
        tag[30:32] = struct.pack("<H", 1)
        tag[34:38] = struct.pack("<i", 1025)
        with open(bbs.path("NODE1", "TAGLIST.RA"), "wb") as f:
            f.write(bytes(tag))
        term = self.start(bbs, ["-T", "-FA:1"])
        # Both files fit on the first page: the end is announced before the key bar.
        self.wait_row(term, 24, " " * 34 + "End of list")
        self.key(term, "x", 24, KEY_BAR)
        title = "New Uploads (not yet checked)"
        self.assertEqual(row(term, 1), " " * ((79 - len(title)) // 2) + title)
        self.assertEqual(row(term, 2), "TOOLS.ZIP   " + CHECK_MARK + "    2k   5-3-97* [007]"
                         "  Cost: 12  PW  Uploader: Brom Kettering")
        self.assertEqual(row(term, 3), "   Disk tools for DOS.")
        self.assertEqual(row(term, 4), "   Works with EMS.")
        self.assertEqual(row(term, 5), "OLD.ARJ          0k   1-6-20  [000]  Free")
        # The file name in FILENAME (yellow), the size in FILESIZE (light magenta).
        self.assertEqual((term.screen.buffer[1][0].fg, term.screen.buffer[1][0].bold),
                         ("brown", True))
        self.assertEqual(term.screen.buffer[1][17].fg, "magenta")
        bar = row(term, 24)
        self.assertTrue(bar.startswith(KEY_BAR + "Restart   1 files 2 KB"), bar)
        self.assertEqual(bar[67:], "[" + FULL_BLOCK * 10 + "]")
        # The sysop's status line below the caller's screen.
        self.assertIn("Ada Lindqvist", row(term, 25))
        self.assertIn("Time:", row(term, 25))
        self.quit(term)

    def test_paging_through_an_entry_longer_than_a_page(self):
        bbs = self.bbs()
        files = numbered("A", 3)
        files.insert(1, ({"name": "LONG.ZIP"}, ["Long line %d" % k for k in range(1, 31)]))
        bbs.set_area_files(1, files)
        term = self.start(bbs, ["-FA:1"])
        self.wait_row(term, 24, KEY_BAR)
        self.assertTrue(row(term, 2).startswith("A1.ZIP"))
        self.assertEqual(row(term, 4), "")  # LONG.ZIP does not fit below A1
        # 22 rows: the file line and 21 of its 30 lines, then the rest on the next page.
        self.key(term, " ", 3, "Long line 1")
        self.assertEqual(row(term, 23), "   Long line 21")
        self.key(term, DOWN, 3, "Long line 22")
        self.assertTrue(row(term, 2).startswith("LONG.ZIP"))
        self.assertEqual(row(term, 11), "   Long line 30")
        self.assertTrue(row(term, 12).startswith("A2.ZIP"))
        self.wait_row(term, 24, "End of list")
        self.key(term, "x", 24, KEY_BAR)
        # Back: the page before begins again with its first line, then A1.
        self.key(term, UP, 3, "Long line 1")
        self.key(term, "8", 2, "A1.ZIP")
        self.quit(term)

    def test_end_and_home(self):
        bbs = self.bbs()
        bbs.set_area_files(1, numbered("F", 30))
        term = self.start(bbs, ["-FA:1"])
        self.wait_row(term, 24, KEY_BAR)
        self.assertTrue(row(term, 2).startswith("F1.ZIP"))
        # Two rows an entry: the last page holds the last eleven entries.
        self.key(term, END, 24, "End of list")
        self.assertTrue(row(term, 2).startswith("F20.ZIP"), term.text())
        self.assertTrue(row(term, 22).startswith("F30.ZIP"), term.text())
        self.key(term, "x", 24, KEY_BAR)
        self.key(term, HOME, 2, "F1.ZIP")
        self.assertEqual(row(term, 24)[67:], "[" + FULL_BLOCK * 3 + HALF_BLOCK + "......]")
        self.quit(term)

    def test_new_files_search_with_questions_and_area_headings(self):
        bbs = self.bbs()
        fresh = dos_date(TODAY - datetime.timedelta(days=2))
        bbs.set_area_files(1, [({"name": "OLD.ZIP"}, ["old"])])
        bbs.set_area_files(2, [({"name": "NEW1.ZIP", "file_date": fresh}, ["new one"]),
                               ({"name": "OLD2.ZIP"}, ["old"]),
                               ({"name": "NEW2.ZIP", "second_date": fresh}, ["new two"])])
        bbs.set_area_files(3, [({"name": "NEW3.ZIP", "file_date": fresh}, ["new three"])])
        term = self.start(bbs, ["-N"])
        ok = wait_screen(term, lambda t: "Search for how many days back: 7" in t.text())
        self.assertTrue(ok, term.text())
        self.assertIn("Search for new files", term.text())
        term.send("\r")
        self.assertTrue(wait_screen(term, lambda t: "[A] All file areas?" in t.text()),
                        term.text())
        term.send("a")
        self.wait_row(term, 24, "End of list")
        self.assertIn("New files, 7 days  ---  ", row(term, 1))
        heading = "2 - Programming: C and C++ Sources"
        self.assertEqual(row(term, 3), heading)
        self.assertEqual(row(term, 4), HORIZONTAL * len(heading))
        self.assertTrue(row(term, 5).startswith("NEW1.ZIP"))
        self.assertTrue(row(term, 7).startswith("NEW2.ZIP"))
        self.assertEqual(row(term, 10), "3 - Programming: Pascal Units and Sources")
        self.assertTrue(row(term, 12).startswith("NEW3.ZIP"))
        self.key(term, "x", 24, KEY_BAR + "Next")
        self.quit(term)

    def test_file_name_search(self):
        bbs = self.bbs()
        bbs.set_area_files(1, [({"name": "GAME1.ZIP"}, ["one"]), ({"name": "GAMES.TXT"}, ["x"]),
                               ({"name": "GAME2.ARJ"}, ["two"])])
        bbs.set_area_files(2, [({"name": "MYGAME.ZIP"}, ["no"])])
        term = self.start(bbs, ["-S", "-NC"])
        ok = wait_screen(term, lambda t: "Search for file name (Wild cards allowed):" in t.text())
        self.assertTrue(ok, term.text())
        term.send("game?")
        term.send("\r")
        self.wait_row(term, 24, "End of list")
        self.assertIn("File name search: GAME?.*  ---  ", row(term, 1))
        names = [row(term, r)[:12].strip() for r in range(2, 23)
                 if row(term, r)[:12].strip().endswith(("ZIP", "ARJ", "TXT"))]
        # "?" takes any character; MYGAME.ZIP does not start with GAME.
        self.assertEqual(names, ["GAME1.ZIP", "GAMES.TXT", "GAME2.ARJ"])
        self.key(term, "x", 24, KEY_BAR)
        self.quit(term)

    def test_keyword_search_highlights_the_keyword(self):
        bbs = self.bbs()
        bbs.set_area_files(1, [({"name": "A.ZIP"}, ["Nothing to see."]),
                               ({"name": "B.ZIP"}, ["Needs an old hard", "disk and 640K."])])
        term = self.start(bbs, ["-K", "-FIA"])
        ok = wait_screen(term, lambda t: "Search for keyword (Wild cards are not allowed):" in t.text())
        self.assertTrue(ok, term.text())
        # Typed at once, as a fast caller or a paste sends it.
        term.send("hard disk\r")
        self.assertTrue(wait_screen(term, lambda t: "B.ZIP" in row(t, 5)), term.text())
        self.assertIn("Keyword search: HARD DISK  ---  ", row(term, 1))
        self.assertEqual(row(term, 3), "1 - New Uploads (not yet checked)")
        self.assertTrue(row(term, 5).startswith("B.ZIP"))
        self.assertEqual(row(term, 6), "   Needs an old HARD")
        self.assertEqual(row(term, 7), "   disk and 640K.")
        line6, line7 = term.screen.buffer[5], term.screen.buffer[6]
        # TEXT is cyan with a light red highlight.
        self.assertEqual(line6[3].fg, "cyan")
        self.assertEqual([line6[c].fg for c in range(16, 20)], ["red"] * 4)
        self.assertTrue(all(line6[c].bold for c in range(16, 20)))
        self.assertEqual([line7[c].fg for c in range(3, 7)], ["red"] * 4)
        self.assertEqual(line7[8].fg, "cyan")
        self.quit(term)

    def test_quit_hands_the_tag_list_and_time_back(self):
        bbs = self.bbs(tags=2)
        bbs.configure("DISPLAYENDCREDITS", "YES")
        exitinfo = bbs.read("NODE1", "EXITINFO.BBS")
        taglist = bbs.read("NODE1", "TAGLIST.RA")
        term = self.start(bbs, [])
        self.wait_row(term, 24, KEY_BAR)
        userdoes = bbs.path("BBS", "SEMA", "USERDOES.1")
        self.assertTrue(wait_screen(term, lambda t: os.path.exists(userdoes)))
        term.send("q")
        self.assertTrue(wait_screen(term, lambda t: "Thank you for browsing our files!" in t.text()),
                        term.text())
        self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(bbs.read("NODE1", "TAGLIST.RA"), _sorted_tags(taglist))
        after = bbs.read("NODE1", "EXITINFO.BBS")
        self.assertEqual(after[:1293] + after[1295:], exitinfo[:1293] + exitinfo[1295:])
        left = struct.unpack("<H", after[1293:1295])[0]
        self.assertTrue(3500 <= left <= 3600, left)
        self.assertFalse(os.path.exists(userdoes))


def _sorted_tags(data):
    records = [data[i:i + 50] for i in range(0, len(data), 50)]
    records.sort(key=lambda r: (struct.unpack("<H", r[30:32])[0], r[1:1 + r[0]]))
    return b"".join(records)


if __name__ == "__main__":
    unittest.main()
