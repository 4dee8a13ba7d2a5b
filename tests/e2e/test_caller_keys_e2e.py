"""A remote caller's keys through each driver: cursor and page keys whose bytes come apart,
Enter sent as CR NUL or CR LF, and nothing a caller sends acting as one of the sysop's keys,
which work on the sysop's console only."""

import os
import random
import stat
import struct
import time
import unittest

import test_remote_call_e2e as remote
from listbbs import Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
BAR_KEYS = "  ENTER/SPACE Mark  Up/Down Move  ESC/Q End"
HELP = "Keys of the file list"
USER = 241  # the user record in EXITINFO.BBS
NUL = "\0"

# The scan codes of the sysop's keys: F1, Alt-C, Alt-H, Alt-J, Alt-S, Alt-X, then Alt-F1
# to Alt-F10. The last ten are also the letters h to q.
SYSOP_SCANS = [0x3B, 0x2E, 0x23, 0x24, 0x1F, 0x2D] + list(range(0x68, 0x72))

# Programs of the sysop's that leave a mark when they run.
MARK = """#!/bin/sh
touch "%s/ran-$1"
"""

UP, DOWN = ["\x1b[A", "\x1bOA", "\x1b[5~"], ["\x1b[B", "\x1bOB", "\x1b[6~"]
HOME, END = ["\x1b[H", "\x1b[1~", "\x1bOH"], ["\x1b[K", "\x1b[4~", "\x1b[F", "\x1bOF"]


def send_apart(term, keys, gap=0.004):
    """The caller's keys, a byte at a time, as a slow line or network delivers them."""
    for byte in keys:
        term.send(byte)
        time.sleep(gap)


def page(term):
    return [row(term, r) for r in range(2, 24)]


class CallerKeys(unittest.TestCase):
    def start_call(self, fossil, args, prepare=None):
        """A remote call on the program's standard input/output, 60 files of one line in
        area 1 (six pages), the sysop's programs leaving marks; the caller and the
        sysop's console."""
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        bbs.set_port(1)
        bbs.set_area_files(1, [({"name": "F%02d.ZIP" % n}, ["File number %d" % n])
                               for n in range(1, 61)])
        mark = bbs.path("Mark.sh")
        with open(mark, "w") as f:
            f.write(MARK % bbs.root)
        os.chmod(mark, stat.S_IRWXU)
        config = bytearray(bbs.read("BBS", "CONFIG.RA"))
        for n in range(10):
            command = b"C:\\MARK.SH alt-f%d" % (n + 1)
            at = 1552 + 61 * n
            config[at:at + 1 + len(command)] = bytes([len(command)]) + command
        with open(bbs.path("BBS", "CONFIG.RA"), "wb") as f:
            f.write(bytes(config))
        bbs.configure("CHATTER", "C:\\MARK.SH chat")
        shell = bbs.path("shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\ntouch %s/ran-shell\n" % bbs.root)
        os.chmod(shell, stat.S_IRWXU)
        bbs.env["COMSPEC"] = shell
        if prepare:
            prepare(bbs)
        console = remote.Console()
        self.addCleanup(console.close)
        bbs.env["ZOVUVARA_CONSOLE"] = console.path()
        bbs.env.pop("ZOVUVARA_COM1", None)
        if fossil:
            bbs.env["ZOVUVARA_FOSSIL"] = "1"
        caller = bbs.start(list(args))
        self.addCleanup(caller.kill)
        self.console = console
        return bbs, caller, console

    def marks(self, bbs):
        return sorted(n for n in os.listdir(bbs.root) if n.startswith("ran-"))

    def wait(self, term, predicate, what, timeout=10):
        # The console is read as well: a console nobody reads holds the program up.
        def drained(t):
            self.console.text()
            return predicate(t)

        self.assertTrue(wait_screen(term, drained, timeout), "%s; screen:\n%s"
                        % (what, term.text()))

    def exit_code(self, caller):
        deadline = time.monotonic() + 15
        while caller.poll_exit() is None and time.monotonic() < deadline:
            caller.pump(0.05)
            self.console.text()
        return caller.wait_exit(1)

    def at_list(self, caller):
        self.wait(caller, lambda t: KEY_BAR in row(t, 24), "no key bar")

    def go(self, caller, keys, expected, what):
        send_apart(caller, keys)
        self.wait(caller, lambda t: KEY_BAR in row(t, 24) and page(t) == expected, what)

    # ------------------------------------------------------------ cursor and page keys

    def paging(self, fossil):
        bbs, caller, console = self.start_call(fossil, ["-FA:1"])
        self.at_list(caller)
        first = page(caller)
        self.assertIn("F01.ZIP", first[0])
        send_apart(caller, DOWN[0])
        self.wait(caller, lambda t: KEY_BAR in row(t, 24) and page(t) != first, "no page down")
        second = page(caller)
        for up, down in zip(UP, DOWN):
            self.go(caller, up, first, "%r did not page up" % up)
            self.go(caller, down, second, "%r did not page down" % down)
        send_apart(caller, END[0])
        self.wait(caller, lambda t: "End of list" in row(t, 24), "End did not reach the end")
        last = page(caller)
        self.assertIn("F60.ZIP", "\n".join(last))
        caller.send("x")  # closes the message
        self.at_list(caller)
        for n, end in enumerate(END):
            home = HOME[n % len(HOME)]
            self.go(caller, home, first, "%r was not Home" % home)
            send_apart(caller, end)
            self.wait(caller, lambda t: page(t) == last and "End of list" in row(t, 24),
                      "%r was not End" % end)
            caller.send("x")
            self.at_list(caller)

        # The caller holds the keys down: keys come faster than pages are drawn, and those
        # typed ahead are dropped, whole. (Down is left out: on the last page it leaves the
        # list, as it should.)
        rng = random.Random(12)
        keys = UP + HOME + END + ["\x1b[C", "\x1b[D"]
        for _ in range(300):
            send_apart(caller, rng.choice(keys), gap=0.002)
        # Until the program has caught up: nothing more drawn for a second.
        settled = time.monotonic() + 30
        while time.monotonic() < settled:
            before = len(caller.raw)
            caller.pump(1)
            self.console.text()
            if len(caller.raw) == before:
                break
        self.assertIsNone(caller.poll_exit(), caller.text())
        self.assertNotIn(HELP, caller.text())
        self.assertTrue(KEY_BAR in row(caller, 24) or "End of list" in row(caller, 24),
                        caller.text())
        # The first Home may only close the message of the last page.
        for _ in range(3):
            send_apart(caller, HOME[1])
            if wait_screen(caller, lambda t: page(t) == first and KEY_BAR in row(t, 24), 3):
                break
        self.assertEqual(page(caller), first, "not back on the first page")

        # A lone Escape still ends the list, once nothing followed it in time.
        caller.send("\x1b")
        self.assertEqual(self.exit_code(caller), 0)
        self.assertEqual(self.marks(bbs), [])

    def test_cursor_and_page_keys_in_pieces_internal_driver(self):
        self.paging(fossil=False)

    def test_cursor_and_page_keys_in_pieces_fossil_driver(self):
        self.paging(fossil=True)

    # ------------------------------------------------------------ Enter as CR NUL

    def password(self, fossil):
        def locked_files(bbs):
            bbs.set_area_files(1, [
                ({"name": "K1.ZIP", "password": "Key"}, ["Locked"]),
                ({"name": "K2.ZIP", "password": "Door"}, ["Locked too"]),
            ])
            os.remove(bbs.path("BBS", "LIMITS.RA"))
            exitinfo = bytearray(bbs.read("NODE1", "EXITINFO.BBS"))
            exitinfo[USER + 440:USER + 448] = struct.pack("<ii", 10000, 0)
            with open(bbs.path("NODE1", "EXITINFO.BBS"), "wb") as f:
                f.write(bytes(exitinfo))

        bbs, caller, console = self.start_call(fossil, ["-T", "-FA:1"], locked_files)
        self.wait(caller, lambda t: "End of list" in row(t, 24), "no first page")
        caller.send("x")
        self.at_list(caller)
        rows = {row(caller, r)[:12].strip(): r for r in range(2, 24)}

        def mark(name):
            return row(caller, rows[name])[12:13]

        def on(name):
            # The cursor stands after the highlighted name once the bar waits for a key.
            return lambda t: BAR_KEYS in row(t, 24) and t.screen.cursor.y == rows[name] - 1

        caller.send("T")
        self.wait(caller, on("K1.ZIP"), "no selection bar")
        for name, enter, word in (("K1.ZIP", "\r\0", "key"), ("K2.ZIP", "\r\n", "DOOR")):
            self.wait(caller, on(name), "the bar is not on %s" % name)
            send_apart(caller, enter)
            self.wait(caller, lambda t: "Enter the password:" in row(t, 24), "no question")
            send_apart(caller, word + enter)
            # The caller's terminal gets the check mark in code page 437.
            self.wait(caller, lambda t: mark(name) not in ("", " "), "%s not tagged" % name)
        caller.send("q")
        self.at_list(caller)
        caller.send("q")
        self.assertEqual(self.exit_code(caller), 0)
        data = bbs.read("NODE1", "TAGLIST.RA")
        self.assertEqual(sorted(data[i + 1:i + 1 + data[i]] for i in range(0, len(data), 50)),
                         [b"K1.ZIP", b"K2.ZIP"])

    def test_password_after_enter_as_cr_nul_internal_driver(self):
        self.password(fossil=False)

    def test_password_after_enter_as_cr_nul_fossil_driver(self):
        self.password(fossil=True)

    # ------------------------------------------------------------ the sysop's keys

    def unchanged(self, bbs, caller, console, expected, what):
        """Nothing ran, the call goes on, the caller's page and the console are as they
        were."""
        caller.pump(0.3)
        self.assertIsNone(caller.poll_exit(), what)
        self.assertEqual(self.marks(bbs), [], what)
        self.assertEqual(page(caller), expected, what)
        self.assertIn(KEY_BAR, row(caller, 24), what)
        text = console.text()
        self.assertIn(KEY_BAR, text, what)  # the snoop is still on
        self.assertNotIn("Sec:", text, what)  # F1 did not switch the status line on

    def sysop_scans_from_the_line(self, fossil):
        bbs, caller, console = self.start_call(fossil, ["-FA:1", "-NS"])
        self.at_list(caller)
        first = page(caller)
        for scan in SYSOP_SCANS:
            attacks = ["\x1b" + NUL + chr(scan)]
            if chr(scan) not in "hq":
                attacks.append(NUL + chr(scan))
            for attack in attacks:
                send_apart(caller, attack)
                self.unchanged(bbs, caller, console, first, "after %r" % attack)
        # As characters, h and q are the caller's own Help and Quit.
        caller.send(NUL + "h")
        self.wait(caller, lambda t: HELP in t.text(), "h was not the help")
        caller.send("x")
        self.at_list(caller)
        self.assertEqual(page(caller), first)
        caller.send(NUL + "q")
        self.assertEqual(self.exit_code(caller), 0)
        self.assertEqual(self.marks(bbs), [])

    def test_sysop_scan_codes_from_the_line_run_nothing_internal_driver(self):
        self.sysop_scans_from_the_line(fossil=False)

    def test_sysop_scan_codes_from_the_line_run_nothing_fossil_driver(self):
        self.sysop_scans_from_the_line(fossil=True)

    def search_field(self, fossil):
        bbs, caller, console = self.start_call(fossil, ["-K", "-FIA"])
        prompt = "Search for keyword (Wild cards are not allowed):"
        self.wait(caller, lambda t: prompt in t.text(), "no keyword question")

        def field():
            for r in range(1, 25):
                if prompt in row(caller, r):
                    return row(caller, r)[49:]
            return None

        for lead, typed in (("", ";.#$-HIJKLMNOPQ"), ("\x1b", ";.#$-hijklmnopq")):
            for scan in SYSOP_SCANS:
                send_apart(caller, lead + NUL + chr(scan))
            self.wait(caller, lambda t: field() == typed, "field is %r" % field())
            self.assertIsNone(caller.poll_exit())
            self.assertEqual(self.marks(bbs), [])
            send_apart(caller, "\b" * len(typed))
            self.wait(caller, lambda t: field() == "", "field not emptied")
        send_apart(caller, "number\r\0")
        self.wait(caller, lambda t: KEY_BAR in row(t, 24), "no list after the search")
        self.assertEqual(self.marks(bbs), [])
        caller.send("q")
        self.assertEqual(self.exit_code(caller), 0)

    def test_sysop_scan_codes_in_the_search_field_internal_driver(self):
        self.search_field(fossil=False)

    def test_sysop_scan_codes_in_the_search_field_fossil_driver(self):
        self.search_field(fossil=True)

    def more_prompt(self, fossil):
        # A help screen of 900 lines that pauses every page.
        def long_help(bbs):
            text = b"\x15&4 \x15#\r\n" + b"".join(b"\x15&4 line %d\r\n" % n
                                                  for n in range(1, 901))
            with open(bbs.path("DOORS", "ZOVUVARA", "ZOVUVARA.BBS"), "wb") as f:
                f.write(text)

        bbs, caller, console = self.start_call(fossil, ["-FA:1"], long_help)
        self.at_list(caller)
        first = page(caller)
        caller.send("h")
        attacks = ["\x1b" + NUL + chr(s) for s in SYSOP_SCANS] + \
                  [NUL + chr(s) for s in SYSOP_SCANS if s != 0x6E]
        def shows(t, n):
            return any(row(t, r) == "line %d" % n for r in range(1, 26))

        # The header's line end counts: the first prompt comes after line 21.
        last = 21
        for attack in attacks:
            self.wait(caller, lambda t: "More [Y,n,=]?" in t.text() and shows(t, last),
                      "no prompt after line %d" % last)
            send_apart(caller, attack)
            last += 24
            self.wait(caller, lambda t: shows(t, last),
                      "%r did not go on to line %d" % (attack, last))
            self.assertIsNone(caller.poll_exit())
            self.assertEqual(self.marks(bbs), [])
        # Alt-F7's scan code is an n: the caller's No.
        self.wait(caller, lambda t: "More [Y,n,=]?" in t.text(), "no last prompt")
        send_apart(caller, NUL + "n")
        caller.pump(0.5)
        self.assertFalse(shows(caller, last + 1), caller.text())
        caller.send("x")
        self.at_list(caller)
        self.assertEqual(page(caller), first)
        self.assertEqual(self.marks(bbs), [])
        caller.send("q")
        self.assertEqual(self.exit_code(caller), 0)

    def test_sysop_scan_codes_at_a_more_prompt_internal_driver(self):
        self.more_prompt(fossil=False)

    def test_sysop_scan_codes_at_a_more_prompt_fossil_driver(self):
        self.more_prompt(fossil=True)

    def console_keys(self, fossil):
        bbs, caller, console = self.start_call(fossil, ["-FA:1", "-NS"])
        self.at_list(caller)
        self.assertTrue(remote.wait_console(console, KEY_BAR), console.text())
        self.assertNotIn("Sec:", console.text())

        def ran(name, page_again=True):
            path = os.path.join(bbs.root, "ran-" + name)
            self.wait(caller, lambda t: os.path.exists(path)
                      and (KEY_BAR in row(t, 24) or not page_again), "%s did not run" % name)

        console.type("\x1bOP")  # F1: the status line on
        self.assertTrue(remote.wait_console(console, "Sec:"), console.text())
        console.type("\x1bs")  # Alt-S: the snoop off
        self.assertTrue(remote.wait_console(console, "Hit Alt-S to snoop in on caller"),
                        console.text())
        console.type("\x1bs")
        self.assertTrue(wait_screen(caller, lambda t: "Hit Alt-S" not in console.text()),
                        console.text())
        console.type("\x1bc")  # Alt-C: the chat program
        ran("chat")
        console.type("\x1b[1;3P")  # Alt-F1
        ran("alt-f1")
        console.type("\x1b[21;3~")  # Alt-F10
        ran("alt-f10")
        console.type("\x1bj")  # Alt-J: the shell, on the console
        self.wait(caller, lambda t: "Thank-you for waiting, please continue.." in t.text(),
                  "no shell")
        ran("shell", page_again=False)
        console.type("\x1bx")  # Alt-X: the kick-out
        self.assertEqual(self.exit_code(caller), 0)
        self.assertIn("A higher power has decided that he wishes you to leave immediately!",
                      caller.text())

    def test_sysop_keys_on_the_console_internal_driver(self):
        self.console_keys(fossil=False)

    def test_sysop_keys_on_the_console_fossil_driver(self):
        self.console_keys(fossil=True)

    def test_hang_up_on_the_console(self):
        for fossil in (False, True):
            with self.subTest(fossil=fossil):
                bbs, caller, console = self.start_call(fossil, ["-FA:1"])
                self.at_list(caller)
                console.type("\x1bh")
                self.assertEqual(self.exit_code(caller), 0)
                self.assertNotIn("higher power", caller.text())


if __name__ == "__main__":
    unittest.main()
