"""A remote caller on the program's standard input/output (DOOR.SYS COM1:), through each
driver, with the sysop's console on a terminal of its own."""

import os
import time
import unittest

import pyte

from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
NO_CARRIER = "No carrier detected on remote comport (1)..  Exiting.."
ALT_C = "\x1bc"


class Console:
    """The sysop's console: a pseudo-terminal the program draws its local screen on."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        os.set_blocking(self.master, False)

    def path(self):
        return os.ttyname(self.slave)

    def type(self, data):
        """The sysop types on the console."""
        os.write(self.master, data.encode("latin-1"))

    def text(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                break
            if not data:
                break
            self.stream.feed(data)
        return "\n".join(line.rstrip() for line in self.screen.display)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


# A chat program takes every key as it is typed: on a terminal, which it is given in the
# terminal's own modes (a line read as typed), it sets that up itself.
CHAT = """#!/bin/sh
[ -t 0 ] && stty raw -echo
printf 'Chat ready\\r\\n'
word=$(head -c 5)
printf '%s' "$word" > said.txt
printf 'You said: %s\\r\\n' "$word"
"""


def wait_console(console, needle, timeout=10):
    deadline = time.monotonic() + timeout
    while needle not in console.text() and time.monotonic() < deadline:
        time.sleep(0.05)
    return needle in console.text()


class RemoteCall(unittest.TestCase):
    def start_call(self, fossil):
        """A remote call on the program's standard input/output; the caller and the
        sysop's console."""
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_port(1)
        console = Console()
        self.addCleanup(console.close)
        bbs.env["ZOVUVARA_CONSOLE"] = console.path()
        bbs.env.pop("ZOVUVARA_COM1", None)
        if fossil:
            bbs.env["ZOVUVARA_FOSSIL"] = "1"
        return bbs, console

    def call(self, fossil):
        bbs, console = self.start_call(fossil)
        caller = bbs.start(["-T"])
        self.addCleanup(caller.kill)

        # What the program sends reaches the caller; the sysop sees the same list.
        self.assertTrue(wait_screen(caller, lambda t: KEY_BAR in row(t, 24)), caller.text())
        self.assertTrue(wait_console(console, KEY_BAR), console.text())

        # Keys typed by the caller reach the program.
        caller.send("h")
        self.assertTrue(wait_screen(caller, lambda t: "Keys of the file list" in t.text()),
                        caller.text())

        # The caller goes away: the carrier is lost.
        os.close(caller.fd)
        caller.fd = os.open("/dev/null", os.O_RDONLY)  # so that cleanup closes something
        deadline = time.monotonic() + 15
        while caller.poll_exit() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(caller.poll_exit(), 2)
        deadline = time.monotonic() + 5
        while NO_CARRIER not in console.text() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIn(NO_CARRIER, console.text())
        # No hand-back on a lost carrier.
        self.assertFalse(os.path.exists(bbs.path("NODE1", "TAGLIST.RA")))

    def chat(self, fossil):
        bbs, console = self.start_call(fossil)
        program = bbs.path("Chat.sh")
        with open(program, "w") as f:
            f.write(CHAT)
        os.chmod(program, 0o700)
        bbs.configure("CHATTER", "C:\\CHAT.SH")
        caller = bbs.start([])
        self.addCleanup(caller.kill)
        self.assertTrue(wait_screen(caller, lambda t: KEY_BAR in row(t, 24)), caller.text())

        # The chat program is the sysop's key: the caller's full stop is no key here.
        caller.send(".")
        self.assertFalse(wait_screen(caller, lambda t: "Chat ready" in t.text(), timeout=1),
                         caller.text())
        # The chat program talks to the caller on the caller's line and reads every key
        # the caller types while it runs.
        console.type(ALT_C)
        self.assertTrue(wait_screen(caller, lambda t: "Chat ready" in t.text()), caller.text())
        caller.send("hello")
        said = os.path.join(bbs.node, "said.txt")
        self.assertTrue(wait_screen(caller, lambda t: os.path.exists(said)), caller.text())
        with open(said) as f:
            self.assertEqual(f.read(), "hello")
        # Back in the list: the page is drawn again for the caller, and the caller's keys
        # reach the lister again.
        self.assertTrue(wait_screen(caller, lambda t: KEY_BAR in row(t, 24)
                                    and "You said" not in t.text()), caller.text())
        # The sysop's console showed the lister, never the chat program's own talk.
        self.assertTrue(wait_console(console, KEY_BAR), console.text())
        self.assertNotIn("Chat ready", console.text())
        caller.send("q")
        self.assertEqual(caller.wait_exit(), 0)

    def test_internal_driver(self):
        self.call(fossil=False)

    def test_fossil_driver(self):
        self.call(fossil=True)

    def test_chat_program_talks_to_the_caller_internal_driver(self):
        self.chat(fossil=False)

    def test_chat_program_talks_to_the_caller_fossil_driver(self):
        self.chat(fossil=True)


if __name__ == "__main__":
    unittest.main()
