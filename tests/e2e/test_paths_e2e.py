"""Other programs get real paths, the program works from a deep directory, and a program
run for a remote caller on a terminal finds the caller's terminal as it was."""

import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

import test_remote_call_e2e as remote
from harness import BINARY, Terminal
from listbbs import GENBBS, Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  "
BAR_KEYS = "  ENTER/SPACE Mark  Up/Down Move  ESC/Q End"
DOWN = "\x1b[B"
ALT_J = "\x1bj"

ARGS = """#!/bin/sh
for a in "$@"; do printf '%s\\n' "$a"; done > "$(dirname "$0")/args.txt"
"""


def script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


def viewer(bbs, text):
    """Puts the host's archive viewer (CONFIG.RA: C:\\BBS\\UTIL\\ARCVIEW.SH @) in place."""
    names = [n for n in os.listdir(bbs.path("BBS", "UTIL")) if n.upper() == "ARCVIEW.SH"]
    script(bbs.path("BBS", "UTIL", (names or ["ARCVIEW.SH"])[0]), text)


class Paths(unittest.TestCase):
    def wait(self, term, predicate, what):
        self.assertTrue(wait_screen(term, predicate), "%s; screen:\n%s" % (what, term.text()))

    def first_page(self, term):
        self.wait(term, lambda t: "End of list" in row(t, 24) or KEY_BAR in row(t, 24),
                  "no first page")
        if "End of list" in row(term, 24):
            term.send("x")
        self.wait(term, lambda t: KEY_BAR in row(t, 24), "no key bar")

    def view(self, term, name):
        """Views the file of that name on the page."""
        rows = [r for r in range(1, 24) if row(term, r).startswith(name + " ")]
        self.assertTrue(rows, "%s not on the page:\n%s" % (name, term.text()))
        term.send("V")
        self.wait(term, lambda t: BAR_KEYS in row(t, 24), "no selection bar")
        # The cursor stands on the highlighted entry's row.
        while term.screen.cursor.y != rows[0] - 1:
            y = term.screen.cursor.y
            term.send(DOWN)
            self.wait(term, lambda t: t.screen.cursor.y != y, "no move down")
        term.send("\r")

    def viewer_arguments(self, directory, names):
        """The viewer's arguments for each of the files named, in area 1 whose directory
        FILES.RA gives as directory(bbs), which also puts files in place."""
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        viewer(bbs, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args.txt\"\n")
        bbs.set_area_directory(1, directory(bbs))
        bbs.set_area_files(1, [({"name": n, "size": 2}, [n]) for n in names])
        term = bbs.start(["-FA:1"])
        self.addCleanup(term.close)
        args = bbs.path("BBS", "UTIL", "args.txt")
        def viewed(count):
            if not os.path.exists(args):
                return False
            with open(args) as f:
                return len(f.readlines()) >= count

        for i, name in enumerate(names):
            self.first_page(term)
            self.view(term, name)
            self.wait(term, lambda t: viewed(i + 1) and "End of list" in row(t, 24), "no view")
        self.first_page(term)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)
        with open(args) as f:
            return bbs, f.read().splitlines()

    def test_viewer_gets_the_real_path_in_an_area_given_as_a_posix_path(self):
        def posix(bbs):
            os.makedirs(bbs.path("posix", "a1"))
            with open(bbs.path("posix", "a1", "alpha.zip"), "wb") as f:
                f.write(b"PK")
            return bbs.path("posix", "a1") + "/"

        # A file that is not there is named where it would be: the viewer can say so.
        bbs, args = self.viewer_arguments(posix, ["ALPHA.ZIP", "MISSING.ZIP"])
        self.assertEqual(args, [bbs.path("posix", "a1", "alpha.zip"),
                                bbs.path("posix", "a1", "MISSING.ZIP")])

    def test_viewer_gets_real_paths_on_a_mapped_drive(self):
        def dos(bbs):
            # The directory of the area, written the DOS way, in another letter case.
            os.makedirs(bbs.path("FILES", "Uploads2"), exist_ok=True)
            with open(bbs.path("FILES", "Uploads2", "alpha.zip"), "wb") as f:
                f.write(b"PK")
            return "C:\\FILES\\UPLOADS2"

        bbs, args = self.viewer_arguments(dos, ["ALPHA.ZIP", "B.ZIP"])
        root = os.path.realpath(bbs.root)
        self.assertEqual(args, [os.path.join(root, "FILES", "Uploads2", "alpha.zip"),
                                os.path.join(root, "FILES", "Uploads2", "B.ZIP")])

    def test_area_directory_macro_gives_the_real_path(self):
        bbs = Bbs()
        self.addCleanup(bbs.cleanup)
        script(bbs.path("Args.sh"), ARGS)
        # The caller's current area is area 2, in C:\\FILES\\PROG\\C\\.
        bbs.configure("CHATTER", "C:\\ARGS.SH -d *0")
        term = bbs.start([])
        self.addCleanup(term.close)
        self.first_page(term)
        term.send("\x1bc")  # the sysop's Alt-C
        args = bbs.path("args.txt")
        # The page on the screen before "Loading" is the old one.
        self.wait(term, lambda t: b"Loading" in t.raw, "no run")
        self.wait(term, lambda t: os.path.exists(args) and "Loading" not in t.text()
                  and KEY_BAR in row(t, 24), "no chat program")
        with open(args) as f:
            self.assertEqual(f.read(), "-d\n%s/\n" % os.path.join(
                os.path.realpath(bbs.root), "FILES", "PROG", "C"))
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_installed_deep_down_it_finds_its_screens_and_the_host(self):
        top = tempfile.TemporaryDirectory()
        self.addCleanup(top.cleanup)
        deep = os.path.join(top.name, "srv-" + "b" * 40, "bulletin-board-" + "s" * 40)
        install = os.path.join(top.name, "opt-" + "d" * 40, "doors-" + "e" * 40, "zovuvara")
        self.assertGreater(len(deep), 100)
        self.assertGreater(len(install), 100)
        os.makedirs(install)
        shutil.copy2(BINARY, install)
        shutil.copy2(os.path.join(os.path.dirname(BINARY), "ZOVUVARA.BBS"), install)
        subprocess.run([GENBBS, "--out", deep, "--areas", "3", "--files", "8"], check=True)
        # The host's directory, the lister's own and the drop directory as POSIX paths.
        env = {"ZOVUVARA_DRIVE_C": deep, "RA": os.path.join(deep, "BBS"),
               "ZOVUVARA": os.path.join(deep, "DOORS", "ZOVUVARA")}
        term = Terminal(["-D:" + os.path.join(deep, "NODE1")], os.path.join(deep, "NODE1"), env,
                        binary=os.path.join(install, "zovuvara"))
        self.addCleanup(term.close)
        self.first_page(term)
        term.send("h")
        self.wait(term, lambda t: "Keys of the file list" in t.text(), "no help screen")
        self.assertNotIn("not found", term.text())


class CallersTerminal(unittest.TestCase):
    """A remote caller on the program's standard input/output, a terminal in its ordinary
    (cooked) modes, with the sysop's console on a terminal of its own."""

    def start_call(self, fossil):
        return remote.RemoteCall.start_call(self, fossil)

    def back_to_list(self, caller):
        """Waits for the file list; an End of list prompt is left with x."""
        self.assertTrue(wait_screen(caller, lambda t: KEY_BAR in row(t, 24)
                                    or "End of list" in row(t, 24)), caller.text())
        if "End of list" in row(caller, 24):
            caller.send("x")
        self.assertTrue(wait_screen(caller, lambda t: KEY_BAR in row(t, 24)), caller.text())

    def view_first_file(self, bbs, args):
        """Starts the caller's side and has the archive viewer run on the first file."""
        caller = bbs.start(args)
        self.addCleanup(caller.kill)
        self.back_to_list(caller)
        caller.send("V")
        self.assertTrue(wait_screen(caller, lambda t: BAR_KEYS in row(t, 24)), caller.text())
        caller.send("\r")
        return caller

    def view_on_cooked_terminal(self, fossil):
        bbs, console = self.start_call(fossil)
        # An ordinary program: lines end in LF alone, and it reads a line.
        viewer(bbs, "#!/bin/sh\nprintf 'first line\\nsecond line\\n'\nread answer\n"
                    "echo \"$answer\" > \"$(dirname \"$0\")/answer.txt\"\n")
        caller = self.view_first_file(bbs, [])
        self.assertTrue(wait_screen(caller, lambda t: "second line" in t.text()), caller.text())
        lines = caller.text().splitlines()
        # Each line at the left edge: no staircase.
        self.assertIn("first line", lines)
        self.assertEqual(lines[lines.index("first line") + 1], "second line")
        # The caller's Enter (a CR) ends the program's line.
        caller.send("ok\r")
        answer = bbs.path("BBS", "UTIL", "answer.txt")
        self.assertTrue(wait_screen(caller, lambda t: os.path.exists(answer)
                                    and (KEY_BAR in row(t, 24) or "End of list" in row(t, 24))),
                        caller.text())
        with open(answer) as f:
            self.assertEqual(f.read(), "ok\n")
        # The lister has its own modes again: a key acts at once, without an Enter.
        self.back_to_list(caller)
        caller.send("q")
        self.assertEqual(caller.wait_exit(), 0)

    def test_viewer_on_a_cooked_terminal_internal_driver(self):
        self.view_on_cooked_terminal(fossil=False)

    def test_viewer_on_a_cooked_terminal_fossil_driver(self):
        self.view_on_cooked_terminal(fossil=True)

    def test_caller_gone_while_the_viewer_runs(self):
        bbs, console = self.start_call(fossil=False)
        viewer(bbs, "#!/bin/sh\nprintf 'waiting\\n'\nread answer\n")
        caller = self.view_first_file(bbs, ["-T"])
        self.assertTrue(wait_screen(caller, lambda t: "waiting" in t.text()), caller.text())
        os.close(caller.fd)
        caller.fd = os.open("/dev/null", os.O_RDONLY)
        deadline = time.monotonic() + 15
        while caller.poll_exit() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(caller.poll_exit(), 2)
        self.assertFalse(os.path.exists(bbs.path("NODE1", "TAGLIST.RA")))

    def test_sysop_shell_has_the_console_as_its_terminal(self):
        bbs, console = self.start_call(fossil=False)
        script(bbs.path("shell.sh"),
               "#!/bin/sh\nset -- $(sed 's/.*) //' /proc/$$/stat)\n"
               "echo \"$3 $4 $5 $6\" > \"$(dirname \"$0\")/shell.txt\"\n")
        bbs.env["COMSPEC"] = bbs.path("shell.sh")
        caller = bbs.start([])
        self.addCleanup(caller.kill)
        self.assertTrue(remote.wait_console(console, KEY_BAR), console.text())
        os.write(console.master, ALT_J.encode())
        self.assertTrue(wait_screen(caller, lambda t: "Thank-you for waiting" in t.text()),
                        caller.text())
        with open(bbs.path("shell.txt")) as f:
            group, session, terminal, foreground = (int(x) for x in f.read().split())
        rdev = os.fstat(console.slave).st_rdev
        major, minor = os.major(rdev), os.minor(rdev)
        self.assertEqual(terminal, (minor & 0xFF) | (major << 8) | ((minor & ~0xFF) << 12))
        self.assertEqual(foreground, group)
        self.assertNotEqual(session, os.getsid(0))
        caller.send("q")
        self.assertEqual(caller.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
