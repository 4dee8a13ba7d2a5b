"""Start-up errors as the sysop sees them on the console."""

import os
import shutil
import tempfile
import unittest

from harness import BINARY, Terminal


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class StartUpErrors(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def run_program(self, args, env=None, binary=None):
        term = Terminal(args, self.root, env, binary=binary)
        self.addCleanup(term.close)
        code = term.wait_exit()
        return term, code

    def lone_binary(self):
        """A copy of the program in a directory of its own, without the screen file that
        the build puts beside it."""
        bindir = tempfile.TemporaryDirectory()
        self.addCleanup(bindir.cleanup)
        path = os.path.join(bindir.name, "zovuvara")
        shutil.copy2(BINARY, path)
        return path

    def test_missing_screen_file(self):
        write(os.path.join(self.root, "CONFIG.RA"), b"\0" * 10)
        term, code = self.run_program([], binary=self.lone_binary())
        self.assertEqual(code, 1)
        self.assertIn("Cannot locate ZOVUVARA.BBS!", term.text())
        # Nothing of the host's was read or changed.
        self.assertEqual(sorted(os.listdir(self.root)), ["CONFIG.RA"])

    def test_unknown_parameter_then_missing_config(self):
        write(os.path.join(self.root, "zovuvara.bbs"), b"screens")
        term, code = self.run_program(["X", "-FZ"])
        self.assertEqual(code, 1)
        text = term.text()
        self.assertIn("Unknown parameter: X", text)
        self.assertIn("Unknown parameter: -FZ", text)
        self.assertIn("Cannot find CONFIG.RA", text)
        # Messages come one per line, in order.
        lines = [l for l in text.splitlines() if l.strip()]
        self.assertEqual(lines[:3], ["Unknown parameter: X", "Unknown parameter: -FZ",
                                     "Cannot find CONFIG.RA"])

    def test_configuration_from_the_variable_directory(self):
        own = os.path.join(self.root, "own")
        write(os.path.join(own, "ZOVUVARA.BBS"), b"screens")
        term, code = self.run_program(["-D:nowhere"], {"ZOVUVARA": own,
                                                       "ZOVUVARA_DRIVE_C": self.root,
                                                       "RA": "C:\\"})
        self.assertEqual(code, 1)
        self.assertIn("Cannot find CONFIG.RA", term.text())

    def test_missing_exitinfo(self):
        write(os.path.join(self.root, "ZOVUVARA.BBS"), b"screens")
        write(os.path.join(self.root, "BBS", "CONFIG.RA"), b"\0" * 6331)
        term, code = self.run_program(["-D:node9"], {"RA": os.path.join(self.root, "bbs")})
        self.assertEqual(code, 1)
        self.assertIn("Cannot access NODE9\\EXITINFO.BBS", term.text())

    def test_light_red_message(self):
        term, code = self.run_program([], binary=self.lone_binary())
        self.assertEqual(code, 1)
        row = next(i for i, l in enumerate(term.screen.display) if "Cannot locate" in l)
        col = term.screen.display[row].index("C")
        cell = term.screen.buffer[row][col]
        # The emulator reports a bright colour as its base colour in bold.
        self.assertEqual((cell.fg, cell.bold, cell.bg), ("red", True, "black"))


if __name__ == "__main__":
    unittest.main()
