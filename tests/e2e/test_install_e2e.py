"""The program as a sysop gets it from `cmake --install`: installed under a prefix, run on
the sample BBS with nothing copied, its screen file found in share/zovuvara/."""

import gzip
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import Terminal

BUILD = os.environ.get("ZOVUVARA_BUILD_DIR", "")
CMAKE = os.environ.get("ZOVUVARA_CMAKE", "cmake")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.dir.name, "usr")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.program = os.path.join(cls.prefix, "bin", "zovuvara")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def sample_bbs(self):
        bbs = tempfile.TemporaryDirectory()
        self.addCleanup(bbs.cleanup)
        subprocess.run([self.installed("bin", "zovuvara-genbbs"), "--out", bbs.name,
                        "--areas", "6", "--files", "12", "--seed", "3", "--tags", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        return bbs.name

    def test_what_is_installed_where(self):
        for program in (("bin", "zovuvara"), ("bin", "zovuvara-genbbs"),
                        ("share", "doc", "zovuvara", "arcview.sh")):
            mode = os.stat(self.installed(*program)).st_mode
            self.assertTrue(mode & stat.S_IXOTH, program)
        with open(self.installed("share", "zovuvara", "ZOVUVARA.BBS"), "rb") as f, \
                open(os.path.join(SOURCE, "dist", "ZOVUVARA.BBS"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        with open(self.installed("share", "doc", "zovuvara", "ZOVUVARA.CFG"), "rb") as f:
            self.assertIn(b"\nTEXT        3 0 12\n", f.read())
        # Only the screen file lies along the program's search path: a sample
        # ZOVUVARA.CFG there would be taken as the settings.
        self.assertEqual(os.listdir(self.installed("share", "zovuvara")), ["ZOVUVARA.BBS"])
        self.assertNotIn("ZOVUVARA.BBS", os.listdir(self.installed("bin")))
        for page in (("man1", "zovuvara.1.gz"), ("man5", "zovuvara.cfg.5.gz")):
            with gzip.open(self.installed("share", "man", *page), "rb") as f:
                self.assertTrue(f.read().startswith(b".TH "), page)

    def test_the_installed_program_runs_the_sample_bbs(self):
        bbs = self.sample_bbs()
        # The lister's own directory has the settings but no screen file, nor has the node.
        self.assertFalse(os.path.exists(os.path.join(bbs, "DOORS", "ZOVUVARA", "ZOVUVARA.BBS")))
        env = {"ZOVUVARA_DRIVE_C": bbs, "RA": "C:\\BBS", "ZOVUVARA": "C:\\DOORS\\ZOVUVARA"}
        term = Terminal(["-D:C:\\NODE1", "-T"], os.path.join(bbs, "NODE1"), env,
                        binary=self.program)
        self.addCleanup(term.close)
        self.assertTrue(term.wait_for("Help  Quit"), term.text())
        term.send("h")  # the help screen comes from the screen file
        self.assertTrue(term.wait_for("Keys of the file list"), term.text())
        term.send("x")
        self.assertTrue(term.wait_for("Help  Quit"), term.text())
        term.send("q")
        # The end screen comes from the screen file too.
        self.assertTrue(term.wait_for("Thank you for browsing our files!"), term.text())
        self.assertEqual(term.wait_exit(), 0)

    def test_without_the_installed_screen_file_it_is_missed(self):
        bbs = self.sample_bbs()
        elsewhere = os.path.join(bbs, "bin")
        os.mkdir(elsewhere)
        shutil.copy2(self.program, elsewhere)
        env = {"ZOVUVARA_DRIVE_C": bbs, "RA": "C:\\BBS", "ZOVUVARA": "C:\\DOORS\\ZOVUVARA"}
        term = Terminal(["-D:C:\\NODE1"], os.path.join(bbs, "NODE1"), env,
                        binary=os.path.join(elsewhere, "zovuvara"))
        self.addCleanup(term.close)
        self.assertTrue(term.wait_for("Cannot locate ZOVUVARA.BBS!"), term.text())
        self.assertEqual(term.wait_exit(), 1)

    def test_help_and_version_on_standard_output(self):
        empty = tempfile.TemporaryDirectory()
        self.addCleanup(empty.cleanup)
        for args, expected in ((["--version"], "zovuvara "),
                               (["--help"], "Usage: zovuvara"),
                               (["-T", "--help"], "Usage: zovuvara"),
                               (["--version", "--help"], "zovuvara ")):
            run = subprocess.run([self.program] + args, cwd=empty.name, capture_output=True,
                                 stdin=subprocess.DEVNULL, text=True, timeout=10)
            self.assertEqual(run.returncode, 0, args)
            self.assertTrue(run.stdout.startswith(expected), (args, run.stdout))
            self.assertEqual(run.stderr, "", args)
        version = subprocess.run([self.program, "--version"], capture_output=True, text=True)
        self.assertRegex(version.stdout, r"^zovuvara \d+\.\d+\.\d+\n$")
        # Other spellings are DOS-style options: the start-up goes on and, in a directory
        # without a BBS, fails.
        for other in ("--HELP", "-help", "--vers"):
            run = subprocess.run([self.program, other], cwd=empty.name, capture_output=True,
                                 stdin=subprocess.DEVNULL, timeout=10,
                                 env={"PATH": "/usr/bin:/bin", "ZOVUVARA_CONSOLE": "none"})
            self.assertEqual(run.returncode, 1, other)
            self.assertEqual(run.stdout, b"", other)

    def test_man_finds_the_installed_pages(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        env = dict(os.environ, MANPATH=self.installed("share", "man"), MANWIDTH="80",
                   LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
        for args, expected in ((["1", "zovuvara"], "zovuvara - file lister door"),
                               (["5", "zovuvara.cfg"], "DISPLAYENDCREDITS")):
            run = subprocess.run(["man"] + args, env=env, capture_output=True, text=True,
                                 timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(expected, run.stdout)


if __name__ == "__main__":
    unittest.main()
