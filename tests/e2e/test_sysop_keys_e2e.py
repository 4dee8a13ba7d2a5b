"""The sysop's keys in a local call, typed on the console as a sysop would."""

import os
import unittest

from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
ALT_X, ALT_H, ALT_J, F1 = "\x1bx", "\x1bh", "\x1bj", "\x1bOP"


class SysopKeys(unittest.TestCase):
    def start(self, args=("-T",), prepare=None):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        if prepare:
            prepare(bbs)
        term = bbs.start(list(args))
        self.addCleanup(term.close)
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)), term.text())
        return bbs, term

    def test_kick_out_shows_its_text_and_hands_nothing_back(self):
        bbs, term = self.start()
        before = bbs.read("NODE1", "EXITINFO.BBS")
        term.send(ALT_X)
        self.assertEqual(term.wait_exit(), 0)
        self.assertIn("A higher power has decided that he wishes you to leave immediately!",
                      term.text())
        self.assertEqual(bbs.read("NODE1", "EXITINFO.BBS"), before)
        self.assertFalse(os.path.exists(bbs.path("NODE1", "TAGLIST.RA")))

    def test_hang_up_ends_without_a_word(self):
        bbs, term = self.start()
        term.send(ALT_H)
        self.assertEqual(term.wait_exit(), 0)
        self.assertNotIn("higher power", term.text())

    def test_shell_runs_the_command_interpreter_and_comes_back(self):
        def with_shell(bbs):
            shell = bbs.path("shell.sh")
            with open(shell, "w") as f:
                f.write("#!/bin/sh\necho in-the-shell > %s\n" % bbs.path("shell.ran"))
            os.chmod(shell, 0o755)
            bbs.env["COMSPEC"] = shell

        bbs, term = self.start(prepare=with_shell)
        term.send(ALT_J)
        self.assertTrue(wait_screen(
            term, lambda t: "Thank-you for waiting, please continue.." in t.text()), term.text())
        self.assertTrue(os.path.exists(bbs.path("shell.ran")))
        # The list goes on and answers its keys.
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_f1_brings_the_status_line_back(self):
        bbs, term = self.start(["-T", "-NS"])
        self.assertNotIn("Sec:", row(term, 25))
        term.send(F1)
        self.assertTrue(wait_screen(term, lambda t: "Sec:" in row(t, 25)), term.text())
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

if __name__ == "__main__":
    unittest.main()
