"""A remote caller on a telnet connection (ZOVUVARA_TELNET=1), through each driver, on a
socket the BBS hands over as a descriptor and on standard input/output."""

import os
import unittest

from listbbs import CP437, Bbs, row, wait_screen
from telnetcaller import (BINARY_OPTION, DO, DONT, ECHO, IAC, NAWS, NOP, SB, SE, SGA, TTYPE,
                          WILL, WONT, TelnetCaller, command)

OPENING = (command(WILL, ECHO) + command(WILL, SGA) + command(WILL, BINARY_OPTION)
           + command(DO, BINARY_OPTION) + command(DO, SGA))
# Debian's telnet client agrees to the opening; other clients (PuTTY, BBS terminals) also
# offer their window size and terminal type unasked.
CLIENT_ANSWERS = (command(DO, ECHO) + command(DO, SGA) + command(DO, BINARY_OPTION)
                  + command(WILL, BINARY_OPTION) + command(WILL, SGA) + command(WILL, NAWS)
                  + bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]) + command(WILL, TTYPE))


def snapshot(root):
    """Every file below root with its contents."""
    files = {}
    for top, _, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


class TelnetCall(unittest.TestCase):
    def call(self, fossil, on_stdio):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_area_files(1, [({"name": "A.ZIP"}, ["Nothing to see."]),
                               ({"name": "B.ZIP"}, ["Needs an old hard",
                                                    "disk" + CP437[255] + "and 640K."])])
        bbs.set_port(1)
        env = dict(bbs.env)
        if fossil:
            env["ZOVUVARA_FOSSIL"] = "1"
        caller = TelnetCaller(["-D:C:\\NODE1", "-K", "-FIA"], bbs.node, env, on_stdio=on_stdio)
        self.addCleanup(caller.close)

        # The negotiation comes first.
        self.assertTrue(wait_screen(caller, lambda t: len(t.raw) >= len(OPENING)), caller.raw)
        self.assertEqual(bytes(caller.raw[:len(OPENING)]), OPENING)
        caller.send(CLIENT_ANSWERS + command(DO, NAWS))
        prompt = "Search for keyword (Wild cards are not allowed):"
        self.assertTrue(wait_screen(caller, lambda t: prompt in t.text()), caller.text())

        # Commands between the keys are no keys; Enter comes as CR NUL.
        caller.send(b"ha" + bytes([IAC, NOP]) + b"rd"
                    + bytes([IAC, SB, NAWS, 0, 100, 0, 30, IAC, SE]) + b" di")
        caller.send(command(DO, NAWS) + b"sk" + command(WILL, TTYPE) + b"\r\0")
        self.assertTrue(wait_screen(caller, lambda t: "B.ZIP" in row(t, 5)), caller.text())
        self.assertIn("Keyword search: HARD DISK  ---  ", row(caller, 1))
        # The description's 0xFF arrived doubled and shows as its glyph.
        self.assertTrue(wait_screen(caller, lambda t: "640K." in row(t, 7)), caller.text())
        self.assertEqual(row(caller, 7), "   disk" + CP437[255] + "and 640K.")
        self.assertIn(b"\xff\xffand 640K.", caller.raw)
        # The client's requests were answered, each once, and nothing else was taken for
        # a command: every other 0xFF was doubled.
        self.assertEqual(caller.commands[5:], [(DONT, NAWS), (DONT, TTYPE), (WONT, NAWS),
                                               (WONT, NAWS), (DONT, TTYPE)])

        # The caller goes away: lost carrier, and the host's files stay as they were.
        before = snapshot(bbs.root)
        caller.hang_up()
        self.assertEqual(caller.wait_exit(), 2)
        self.assertEqual(snapshot(bbs.root), before)
        self.assertFalse(os.path.exists(bbs.path("NODE1", "TAGLIST.RA")))

    def test_socket_descriptor_internal_driver(self):
        self.call(fossil=False, on_stdio=False)

    def test_socket_descriptor_fossil_driver(self):
        self.call(fossil=True, on_stdio=False)

    def test_standard_input_and_output_internal_driver(self):
        self.call(fossil=False, on_stdio=True)

    def test_standard_input_and_output_fossil_driver(self):
        self.call(fossil=True, on_stdio=True)


if __name__ == "__main__":
    unittest.main()
