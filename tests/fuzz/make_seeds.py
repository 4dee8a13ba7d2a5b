#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs, tests/fuzz/corpus/<target>/, from a small sample
BBS (tools/genbbs) and the screen file, so that each fuzzer starts from real records.

    tests/fuzz/make_seeds.py [path of zovuvara-genbbs]   (default: build/tools/...)
"""

import os
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(TOP, "tests", "fuzz", "corpus")


def board(genbbs, out, *options):
    subprocess.run([genbbs, "--out", out, "--areas", "3", "--files", "4", "--seed", "7",
                    "--tags", "2", *options], check=True, stdout=subprocess.DEVNULL)


def read(*parts):
    with open(os.path.join(*parts), "rb") as f:
        return f.read()


def main():
    genbbs = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build", "tools",
                                                                "zovuvara-genbbs")
    seeds = {}
    with tempfile.TemporaryDirectory() as local, tempfile.TemporaryDirectory() as remote:
        board(genbbs, local)
        board(genbbs, remote, "--port", "1", "--avatar", "--rows", "50")
        bbs = os.path.join(local, "BBS")
        # One input stands for every record file at once: each host file as it is.
        for name in ("CONFIG.RA", "FGROUPS.RA", "FILES.RA", "FILES.RDX", "LIMITS.RA"):
            seeds[("fuzz_records", name)] = read(bbs, name)
        seeds[("fuzz_records", "EXITINFO.BBS")] = read(local, "NODE1", "EXITINFO.BBS")
        seeds[("fuzz_records", "TAGLIST.RA")] = read(local, "NODE1", "TAGLIST.RA")
        seeds[("fuzz_records", "FDB1.HDR")] = read(bbs, "FDB", "HDR", "FDB1.HDR")
        seeds[("fuzz_door_sys", "local")] = read(local, "NODE1", "DOOR.SYS")
        seeds[("fuzz_door_sys", "remote")] = read(remote, "NODE1", "DOOR.SYS")
        # Two bytes of offsets (the first description), then the file.
        for n in (1, 2):
            seeds[("fuzz_descriptions", f"FDB{n}.TXT")] = (
                b"\0\0" + read(bbs, "FDB", "TXT", f"FDB{n}.TXT"))
    screens = read(TOP, "dist", "ZOVUVARA.BBS")
    # The mode byte's low bits choose the section (1 to 5) and with it the emulation, a
    # local call and the snoop.
    for mode in (1, 2, 3, 4, 5):
        seeds[("fuzz_display_file", f"screens-{mode}")] = bytes([mode]) + screens
    seeds[("fuzz_avatar_output", "screens")] = screens

    for target in sorted({t for t, _ in seeds}):
        shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)
    for (target, name), data in sorted(seeds.items()):
        os.makedirs(os.path.join(CORPUS, target), exist_ok=True)
        with open(os.path.join(CORPUS, target, name), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {os.path.relpath(CORPUS, TOP)}")


if __name__ == "__main__":
    main()
