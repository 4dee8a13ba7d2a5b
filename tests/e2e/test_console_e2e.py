"""The sysop's console as terminal windows come: shorter than the caller's screen, and in
a locale whose character set is not UTF-8."""

import unittest

from harness import Terminal
from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "


class Console(unittest.TestCase):
    def start(self, rows=25, env=None):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        term = Terminal(["-D:C:\\NODE1", "-T"], bbs.node, dict(bbs.env, **(env or {})),
                        rows=rows)
        self.addCleanup(term.close)
        return term

    def test_short_console_shows_the_status_line_on_its_last_row(self):
        """80 x 24 for a caller of 24 lines: nothing is cut off; the caller's screen moves
        up a line for the status line."""
        term = self.start(rows=24)
        self.assertTrue(wait_screen(term, lambda t: "Sec:" in row(t, 24)), term.text())
        self.assertIn("Time:", row(term, 24))
        self.assertIn(KEY_BAR, row(term, 23))
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_console_in_a_locale_without_utf8(self):
        term = self.start(env={"LANG": "C"})
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)), term.text())
        term.send("h")
        self.assertTrue(wait_screen(term, lambda t: "Keys of the file list" in t.text()))
        term.pump(0.3)
        # Plain characters stand in for the boxes' lines and corners.
        self.assertIn("+====", term.text())
        self.assertEqual([b for b in term.raw if b >= 0x80], [])
        term.send(" ")
        # The list throws away keys typed before it waits again: q once it is back.
        self.assertTrue(wait_screen(term, lambda t: "Keys of the file list" not in t.text()))
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)), term.text())
        term.pump(0.2)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
