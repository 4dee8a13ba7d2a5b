"""The manual pages: they render without a warning, and they say what the program and its
sample settings say (every option of --help, every keyword with its default)."""

import glob
import os
import re
import shutil
import subprocess
import unittest

BINARY = os.environ.get("ZOVUVARA_BINARY", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGES = sorted(glob.glob(os.path.join(SOURCE, "doc", "*.[1-9]")))
# The settings that have no default: the sample shows them only as commented examples.
WITHOUT_DEFAULT = {"IGNORE": "none", "SELFUPLOAD": "empty", "DEFAULTINPUT": "none",
                   "DISPDIR": "none", "CHATTER": "empty"}


def page(name):
    with open(os.path.join(SOURCE, "doc", name), encoding="utf-8") as f:
        return f.read()


class ManualPages(unittest.TestCase):
    def test_there_are_both_pages(self):
        self.assertEqual([os.path.basename(p) for p in PAGES], ["zovuvara.1", "zovuvara.cfg.5"])

    def test_groff_renders_them_without_warnings(self):
        for path in PAGES:
            run = subprocess.run(["groff", "-ww", "-z", "-man", path], capture_output=True,
                                 text=True, timeout=60)
            self.assertEqual((run.returncode, run.stderr), (0, ""), path)

    def test_man_renders_them_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        for path in PAGES:
            run = subprocess.run(["man", "--warnings", "-l", path], capture_output=True,
                                 text=True, env=env, timeout=60)
            self.assertEqual((run.returncode, run.stderr), (0, ""), path)
            self.assertIn("SEE ALSO", run.stdout, path)

    def test_every_option_of_help_is_in_zovuvara_1(self):
        usage = subprocess.run([BINARY, "--help"], capture_output=True, text=True,
                               timeout=10).stdout
        options = set(re.findall(r"(?:^  |, )(--?[A-Za-z]+:?)", usage, re.M))
        self.assertGreater(len(options), 15, usage)
        text = page("zovuvara.1").replace("\\-", "-")
        section = text[text.index(".SH OPTIONS"):text.index(".SH ENVIRONMENT")]
        for option in options:
            self.assertRegex(section, r"(?<![-\w])" + re.escape(option) + r"(?![A-Za-z])",
                             option)

    def test_every_keyword_of_the_sample_with_its_default(self):
        with open(os.path.join(SOURCE, "dist", "ZOVUVARA.CFG"), encoding="ascii") as f:
            sample = {}
            for line in f:
                if line.strip() and not line.startswith(";"):
                    keyword, *values = line.split()
                    sample[keyword] = " ".join(values)
        documented = {}
        lines = page("zovuvara.cfg.5").splitlines()
        for tp, entry in zip(lines, lines[1:]):
            match = re.match(r'\.B[IR] (\S+) .*\[([^]]*)\]', entry)
            if tp == ".TP" and match:
                documented[match.group(1)] = match.group(2)
        expected = dict(sample, **WITHOUT_DEFAULT)
        self.assertEqual(documented, expected)


if __name__ == "__main__":
    unittest.main()
