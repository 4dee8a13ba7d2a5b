"""The caller's character set: a remote caller on a UTF-8 terminal sees the screen a code
page 437 caller sees, and types UTF-8; "auto" asks the terminal."""

import os
import time
import unittest

import pyte

from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "


class Cp437Stream(pyte.Stream):
    """A BBS terminal: every byte is one code page 437 character."""

    def feed(self, data):
        super().feed(data.decode("cp437"))


class RemoteCaller(unittest.TestCase):
    def call(self, charset, terminal="utf-8", answers=True, args=(), fossil=False):
        """A remote call on the program's standard input/output; the caller's terminal decodes `terminal` and answers cursor-position
        requests when `answers`."""
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_port(1)
        bbs.env["ZOVUVARA_CONSOLE"] = "none"
        if charset:
            bbs.env["ZOVUVARA_CHARSET"] = charset
        if fossil:
            bbs.env["ZOVUVARA_FOSSIL"] = "1"
        term = bbs.start(["-T"] + list(args))
        self.addCleanup(term.close)
        if terminal == "cp437":
            term.stream = Cp437Stream(term.screen)
        if answers:
            term.screen.write_process_input = lambda text: os.write(term.fd, text.encode())
        return bbs, term

    def screen_of(self, charset, terminal):
        bbs, term = self.call(charset, terminal)
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)), term.text())
        term.pump(0.3)
        rows = list(term.screen.display)
        colours = [[(c.fg, c.bg, c.bold) for c in term.screen.buffer[y].values()]
                   for y in range(25)]
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)
        return rows, colours

    def test_a_utf8_caller_sees_what_a_code_page_437_caller_sees(self):
        cp437_rows, cp437_colours = self.screen_of(None, "cp437")
        utf8_rows, utf8_colours = self.screen_of("utf-8", "utf-8")
        self.assertEqual(utf8_rows, cp437_rows)
        self.assertEqual(utf8_colours, cp437_colours)
        # The list draws lines and blocks: they arrived as the glyphs themselves.
        self.assertTrue(any(ch in "".join(utf8_rows) for ch in "─█░▒▓√"), utf8_rows)

    def auto(self, terminal, answers, fossil=False):
        bbs, term = self.call("auto", terminal, answers, fossil=fossil)
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24), timeout=15),
                        term.text())
        raw = bytes(term.raw)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)
        # The probe: two cursor-position requests around one UTF-8 letter.
        self.assertIn(b"\x1b[6n\xc3\xa9\x1b[6n", raw)
        return raw[raw.index(b"\x1b[6n\xc3\xa9\x1b[6n") + 8:]

    def test_auto_finds_a_utf8_terminal(self):
        after = self.auto("utf-8", answers=True)
        # The gauge's blocks went out as UTF-8.
        self.assertIn("█".encode(), after)
        self.assertNotIn(b"\xdb", after)

    def test_auto_through_the_fossil_driver(self):
        after = self.auto("utf-8", answers=True, fossil=True)
        self.assertIn("█".encode(), after)

    def test_auto_keeps_code_page_437_for_a_terminal_that_shows_bytes(self):
        after = self.auto("cp437", answers=True)
        self.assertIn(b"\xdb", after)
        self.assertNotIn("█".encode(), after)

    def test_auto_keeps_code_page_437_when_the_terminal_does_not_answer(self):
        after = self.auto("utf-8", answers=False)
        self.assertIn(b"\xdb", after)

    def test_utf8_letters_typed_into_a_keyword(self):
        bbs, term = self.call("utf-8", args=["-K", "-FIA"])
        ok = wait_screen(term, lambda t: "Search for keyword" in t.text())
        self.assertTrue(ok, term.text())
        term.send("caf\u00e9 \u20ac".encode())
        self.assertTrue(wait_screen(term, lambda t: "CAF\u00e9" in t.text() or "CAF\u00c9" in t.text()),
                        term.text())
        # The euro sign is no letter of code page 437: it never reached the field.
        self.assertNotIn("\u20ac", term.text())
        term.send(b"\x1b")
        term.wait_exit()


if __name__ == "__main__":
    unittest.main()
