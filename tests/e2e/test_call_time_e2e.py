"""The caller's time as it runs out, on a clock ten times as fast as the wall's (faketime):
a chat program that takes back its time with *! and runs longer than the time left."""

import os
import stat
import struct
import unittest

from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
# The lister and the programs it starts run ten times as fast; the day starts at 10:00 so
# that no run reaches midnight.
CLOCK = "@2026-03-02 10:00:00 x10"
TIME_LEFT = 1293  # EXITINFO.BBS: the seconds left, written at the hand-back

# Two and a half minutes in the chat program, as its clock and the lister's see them.
CHAT = """#!/bin/sh
sleep 150
echo back > chat.txt
"""


class CallTime(unittest.TestCase):
    def test_a_chat_longer_than_the_time_left_gives_the_time_back_to_the_whole_call(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_door_sys_line(19, "3")  # three minutes left
        exitinfo = bytearray(bbs.read("NODE1", "EXITINFO.BBS"))
        exitinfo[TIME_LEFT:TIME_LEFT + 2] = struct.pack("<H", 0xFFFF)
        with open(bbs.path("NODE1", "EXITINFO.BBS"), "wb") as f:
            f.write(bytes(exitinfo))
        program = bbs.path("CHAT.SH")
        with open(program, "w") as f:
            f.write(CHAT)
        os.chmod(program, stat.S_IRWXU)
        bbs.configure("CHATTER", "C:\\CHAT.SH *!")

        term = bbs.start([], clock=CLOCK)
        self.addCleanup(term.close)
        self.assertTrue(wait_screen(term, lambda t: KEY_BAR in row(t, 24)
                                    or "End of list" in row(t, 24)), term.text())
        # A minute of the three is left to the caller before the two-minute rule: the chat
        # starts within a few seconds, with the sysop's Alt-C on the console.
        term.send("\x1bc")
        chat = os.path.join(bbs.node, "chat.txt")
        self.assertTrue(wait_screen(term, lambda t: os.path.exists(chat), timeout=60),
                        term.text())
        # Back in the list with 150 seconds given back: the lister's two-minute rule, not
        # the door's end of the caller's time, ends the call, and hands back.
        self.assertEqual(term.wait_exit(timeout=30), 0)
        screen = term.text()
        self.assertIn("Less than 2 minutes remaining, returning to the BBS", screen)
        self.assertNotIn("Your time has expired here!", screen)
        left = struct.unpack("<H", bbs.read("NODE1", "EXITINFO.BBS")[TIME_LEFT:TIME_LEFT + 2])[0]
        self.assertTrue(100 <= left < 120, left)


if __name__ == "__main__":
    unittest.main()
