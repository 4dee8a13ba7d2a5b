"""A small generated BBS for the list screen's end-to-end tests: the generator writes the
host's system files, and a test replaces an area's file base with files of its own where it
needs exact content."""

import datetime
import os
import shutil
import struct
import subprocess
import tempfile
import time

from harness import BINARY, Terminal

GENBBS = os.environ.get("ZOVUVARA_GENBBS", "")
HEADER_SIZE = 194


def dos_date(day, hour=12, minute=0):
    """Packed DOS date and time of a datetime.date."""
    date = ((day.year - 1980) << 9) | (day.month << 5) | day.day
    return (date << 16) | (hour << 11) | (minute << 5)


def counted(text, size):
    data = text.encode("cp437")[:size]
    return bytes([len(data)]) + data + b"\0" * (size - len(data))


def file_record(name="", size=1024, uploader="", second_date=None, file_date=None,
                downloads=0, attributes=0, password="", keywords=(), cost=0, offset=0):
    old = dos_date(datetime.date(2020, 6, 1))
    rec = bytearray(HEADER_SIZE)
    rec[0:13] = counted(name, 12)
    rec[13:17] = struct.pack("<i", size)
    rec[21:57] = counted(uploader, 35)
    rec[57:61] = struct.pack("<I", second_date if second_date is not None else old)
    rec[61:65] = struct.pack("<I", file_date if file_date is not None else old)
    rec[69:71] = struct.pack("<H", downloads)
    rec[71] = attributes
    rec[72:88] = counted(password, 15)
    for i, word in enumerate(list(keywords)[:5]):
        rec[88 + 16 * i:104 + 16 * i] = counted(word, 15)
    rec[168:170] = struct.pack("<H", cost)
    rec[170:174] = struct.pack("<i", offset)
    return bytes(rec)


class Bbs:
    """A BBS in a temporary directory that stands for drive C:."""

    def __init__(self, areas=3, files=8, seed=5, tags=0):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        args = [GENBBS, "--out", self.root, "--areas", str(areas), "--files", str(files),
                "--seed", str(seed)]
        if tags:
            args += ["--tags", str(tags)]
        subprocess.run(args, check=True)
        self.node = os.path.join(self.root, "NODE1")
        self.env = {"ZOVUVARA_DRIVE_C": self.root, "RA": "C:\\BBS",
                    "ZOVUVARA": "C:\\DOORS\\ZOVUVARA"}
        # Most scenarios end without the end screen and its pause.
        self.configure("DISPLAYENDCREDITS", "NO")

    def cleanup(self):
        self.dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def configure(self, keyword, value):
        """Sets one line of ZOVUVARA.CFG."""
        path = self.path("DOORS", "ZOVUVARA", "ZOVUVARA.CFG")
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines = [l for l in lines if not l.upper().startswith(keyword.encode() + b" ")]
        lines.insert(-1, ("%s %s" % (keyword, value)).encode("cp437"))
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))

    def set_area_files(self, number, files):
        """Replaces the file base of area `number` with (record fields, description lines)."""
        header, text = b"", b""
        for fields, lines in files:
            header += file_record(offset=len(text), **fields)
            text += b"\r\n".join(l.encode("cp437") for l in lines) + b"\0"
        for sub, data in (("HDR", header), ("TXT", text)):
            with open(self.path("BBS", "FDB", sub, "FDB%d.%s" % (number, sub)), "wb") as f:
                f.write(data)

    def set_area_directory(self, number, directory):
        """Writes the directory of area `number` into FILES.RA, as the host would."""
        path = self.path("BBS", "FILES.RA")
        with open(path, "r+b") as f:
            f.seek(168 * (number - 1) + 46)
            f.write(counted(directory, 64))

    def set_door_sys_line(self, number, text):
        """Replaces line `number` (1-based) of the node's DOOR.SYS."""
        path = self.path("NODE1", "DOOR.SYS")
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[number - 1] = text.encode("cp437")
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))

    def set_port(self, port):
        """Makes DOOR.SYS name COM<port>: (0 for a local call)."""
        door = self.path("NODE1", "DOOR.SYS")
        with open(door, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = b"COM%d:" % port
        with open(door, "wb") as f:
            f.write(b"\r\n".join(lines))

    def start(self, args, clock=None):
        """Starts the lister in the node directory. With `clock` (a faketime
        clock such as "@2026-03-02 10:00:00 x10") it runs on that clock, and the
        programs it starts run sped up alike."""
        args = ["-D:C:\\NODE1"] + list(args)
        if clock is None:
            return Terminal(args, self.node, self.env)
        faketime = shutil.which("faketime")
        if not faketime:
            raise RuntimeError("faketime is needed; scripts/test installs it")
        # The multi-threaded library: the program's lines and serial ports read the clock
        # from threads of their own.
        return Terminal(["-m", "-f", clock, BINARY] + args, self.node, self.env, binary=faketime)


def wait_screen(term, predicate, timeout=10.0):
    """Pumps the terminal until predicate(term) holds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate(term):
            return True
        term.pump(0.05)
        if term.poll_exit() is not None:
            term.pump(0.2)
            return predicate(term)
    return predicate(term)


def row(term, number):
    """Row (1-based) of the screen, right-trimmed."""
    return term.screen.display[number - 1].rstrip()


CP437 = bytes(range(256)).decode("cp437")
CHECK_MARK = CP437[251]
HORIZONTAL = CP437[196]
FULL_BLOCK = CP437[219]
HALF_BLOCK = CP437[221]
