"""The chat program as a caller in a local call meets it: run with the lister swapped out."""

import os
import stat
import unittest

from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
# The sysop's key for the chat program, as the console's terminal sends it.
ALT_C = "\x1bc"

CHAT = """#!/bin/sh
for a in "$@"; do printf '%s\\n' "$a"; done > args.txt
stat -c %s 'ZOVUVARA.$$$' > swap.txt
echo chatting
"""


class ExternalPrograms(unittest.TestCase):
    def test_alt_c_runs_the_chat_program_and_the_page_comes_back(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        program = bbs.path("Chat.sh")
        with open(program, "w") as f:
            f.write(CHAT)
        os.chmod(program, stat.S_IRWXU)
        # Found by the DOS rules: drive C, another letter case; "-v" keeps its case.
        bbs.configure("CHATTER", "C:\\CHAT.SH -v *N;touch${IFS}pwned")
        term = bbs.start([])
        self.addCleanup(term.close)
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)), term.text())
        term.send(ALT_C)
        args = os.path.join(bbs.node, "args.txt")
        # The program's own words first: the page on the screen before them is the old one.
        self.assertTrue(wait_screen(term, lambda t: b"chatting" in t.raw), term.text())
        self.assertTrue(wait_screen(term, lambda t: os.path.exists(args)
                                    and KEY_BAR in row(t, 24)
                                    and "Loading" not in t.text()), term.text())
        with open(args) as f:
            self.assertEqual(f.read(), "-v\n1;touch${IFS}pwned\n")
        # The arena was in the swap file while the chat program ran.
        with open(os.path.join(bbs.node, "swap.txt")) as f:
            self.assertGreater(int(f.read()), 0)
        self.assertFalse(os.path.exists(os.path.join(bbs.node, "ZOVUVARA.$$$")))
        self.assertFalse(os.path.exists(os.path.join(bbs.node, "pwned")))
        if "End of list" in row(term, 24):
            term.send("x")
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
