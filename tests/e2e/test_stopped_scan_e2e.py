"""A search that the caller stops with S: the page after the stop shows the entries a page
holds, and the next page starts with the first entry not yet shown. The area being read
when the caller stops is a pipe that the test fills only after S was typed, so the stop
lands in that area every time."""

import errno
import os
import time
import unittest

from listbbs import HORIZONTAL, Bbs, row, wait_screen

KEY_BAR = "Help  Quit  Up/Down  Home/End  Tag  View  Next"


def numbered(prefix, count):
    return [({"name": "%s%02d.ZIP" % (prefix, i)}, ["%s%02d line" % (prefix, i)])
            for i in range(1, count + 1)]


class StoppedScan(unittest.TestCase):
    def wait(self, term, predicate, what):
        self.assertTrue(wait_screen(term, predicate), "%s; screen:\n%s" % (what, term.text()))

    def wait_row(self, term, number, text):
        self.wait(term, lambda t: text in row(t, number), "row %d without %r" % (number, text))

    def piped_area(self, bbs, number, files):
        """Makes the area's header file a pipe; returns what is to be written into it."""
        bbs.set_area_files(number, files)
        path = bbs.path("BBS", "FDB", "HDR", "FDB%d.HDR" % number)
        with open(path, "rb") as f:
            header = f.read()
        os.remove(path)
        os.mkfifo(path)
        return path, header

    def stop_in_piped_area(self, term, path, data):
        """Once the lister opens the pipe to read the area, the caller types S; then the
        area's records arrive."""
        end = time.monotonic() + 10
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as e:
                if e.errno != errno.ENXIO or time.monotonic() > end:
                    raise
                term.pump(0.02)
        try:
            term.send("s")
            term.pump(0.2)
            os.set_blocking(fd, True)
            os.write(fd, data)
        finally:
            os.close(fd)

    def start_search(self, files, piped, pattern):
        """A BBS with one area for each list of files, the area numbered `piped` made a
        pipe, and a file name search for `pattern` started on it. Returns the caller's
        terminal and what the pipe is to be fed."""
        bbs = Bbs(areas=len(files))
        self.addCleanup(bbs.cleanup)
        for number, entries in enumerate(files, 1):
            if number == piped:
                pipe, header = self.piped_area(bbs, number, entries)
            else:
                bbs.set_area_files(number, entries)
        term = bbs.start(["-S", "-FIA"])
        self.addCleanup(term.close)
        self.wait(term, lambda t: "Search for file name (Wild cards allowed):" in t.text(),
                  "no question")
        term.send(pattern + "\r")
        return term, pipe, header

    def stop_with_nothing_found(self, term, pipe, header):
        """S lands in the piped area while nothing has matched yet: the search stops after
        that area on an empty page, and Enter goes on to the third area's heading."""
        self.stop_in_piped_area(term, pipe, header)
        self.wait_row(term, 24, KEY_BAR)
        self.assertEqual([row(term, r) for r in range(2, 24)], [""] * 22)
        term.send("\r")
        self.wait_row(term, 24, "End of list")
        self.assertTrue(row(term, 3).startswith("3 - "), term.text())

    def leave(self, term):
        term.send("x")
        self.wait_row(term, 24, KEY_BAR)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_a_stop_before_anything_was_found_loses_no_entry(self):
        term, pipe, header = self.start_search(
            [numbered("A", 2), numbered("B", 2), numbered("X", 2), numbered("D", 1)],
            piped=1, pattern="x*")
        # S while the first area is read: the search stops after it, with nothing found.
        # It goes on from the second area: the third one's heading and both files.
        self.stop_with_nothing_found(term, pipe, header)
        self.assertTrue(row(term, 4).startswith(HORIZONTAL * 5))
        self.assertTrue(row(term, 5).startswith("X01.ZIP"), term.text())
        self.assertTrue(row(term, 7).startswith("X02.ZIP"), term.text())
        self.leave(term)

    def test_a_stop_in_a_later_area_of_the_same_read_stops_after_that_area(self):
        term, pipe, header = self.start_search(
            [numbered("A", 2), numbered("B", 2), numbered("X", 2), numbered("D", 1)],
            piped=2, pattern="x*")
        # The first area has nothing: the same read goes on into the second, where S
        # lands; the search stops after it, with nothing found.
        self.stop_with_nothing_found(term, pipe, header)
        self.assertTrue(row(term, 5).startswith("X01.ZIP"), term.text())
        self.leave(term)

    def test_end_stopped_half_way_shows_a_whole_last_page(self):
        term, pipe, header = self.start_search(
            [numbered("A", 15), numbered("Y", 20), numbered("Z", 2), numbered("D", 1)],
            piped=2, pattern="*")
        self.wait_row(term, 24, KEY_BAR)
        self.assertTrue(row(term, 5).startswith("A01.ZIP"), term.text())
        # End reads on; S while the second area is read stops it there.
        term.send("1")
        self.stop_in_piped_area(term, pipe, header)
        self.wait(term, lambda t: row(t, 2).startswith("Y10.ZIP") and KEY_BAR in row(t, 24),
                  "no last page")
        # The last page of what was found: eleven entries of two rows, Y10 to Y20.
        names = [row(term, r)[:7] for r in range(2, 24, 2)]
        self.assertEqual(names, ["Y%02d.ZIP" % i for i in range(10, 21)], term.text())
        self.assertEqual(row(term, 23), "   Y20 line")
        # Enter goes on with the first entry not shown: the third area, read only now.
        term.send("\r")
        self.wait_row(term, 24, "End of list")
        self.assertTrue(row(term, 3).startswith("3 - "), term.text())
        self.assertTrue(row(term, 5).startswith("Z01.ZIP"), term.text())
        self.assertTrue(row(term, 7).startswith("Z02.ZIP"), term.text())
        self.leave(term)


if __name__ == "__main__":
    unittest.main()
