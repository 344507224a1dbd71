#!/usr/bin/env python3
"""Writes a large tosser log and a matching Maximus 3.x FArea.Dat.

Usage: gen_tosser_log.py OUTDIR [LINES] [ACCEPTED] [DIRS]

OUTDIR receives TOSS.LOG (LINES lines, ACCEPTED of them files that the tosser
SEAL accepted, spread over DIRS directories, the other lines from other
writers and other events, one earlier completion entry of Korvane a tenth of
the way in), FAREA.DAT (one area per directory, plus areas no log line
names) and an empty area list file AREAS.
"""
import os
import random
import struct
import sys


def farea_dat(areas):
    out = bytearray(b"\x3A\x95\x01\x1A")
    for name, path in areas:
        heap = b"\0" + name + b"\0"
        path_at = len(heap)
        heap += path + b"\0"
        fixed = bytearray(64)
        struct.pack_into("<HHH", fixed, 0, 64, 0, len(heap))
        struct.pack_into("<HH", fixed, 10, 1, path_at)
        out += fixed + heap
    return bytes(out)


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        asked = len(sys.argv) >= 2
        print(__doc__.strip(), file=sys.stdout if asked else sys.stderr)
        sys.exit(0 if asked else 2)
    if sys.argv[1].startswith("-"):
        sys.exit("gen_tosser_log.py: unknown option %s (see --help)" % sys.argv[1])
    outdir = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    accepted = int(sys.argv[3]) if len(sys.argv) > 3 else 100_000
    dirs = int(sys.argv[4]) if len(sys.argv) > 4 else 2_000
    rng = random.Random(1)
    os.makedirs(outdir, exist_ok=True)

    paths = [b"D:\\FILES\\AREA%04d\\" % i for i in range(dirs)]
    areas = [(b"AREA%04d" % i, p) for i, p in enumerate(paths)]
    areas += [(b"UNUSED%04d" % i, b"E:\\CD\\DISK%04d\\" % i) for i in range(200)]
    rng.shuffle(areas)
    with open(os.path.join(outdir, "FAREA.DAT"), "wb") as f:
        f.write(farea_dat(areas))
    with open(os.path.join(outdir, "AREAS"), "wb") as f:
        pass

    others = [
        b"+ %s %s MAX  Scanning file areas for new uploads, pass %d",
        b"  %s %s BINK Outbound call to 2:250/%d complete, cps 2891",
        b"= %s %s SEAL Processing inbound TIC file NET%05d.TIC now...",
        b"# %s %s SQSH Packed 12 messages for 2:280/%d into bundle",
        b"| %s %s SEAL ACCEPTING REJECT.ZIP D:\\FILES\\AREA%04d\\ (dupe)",
        b"* %s %s SEAL Hatching into area ALLFIX, %d files in queue",
    ]
    accept_every = lines / accepted
    next_accept = 0.0
    entry_at = lines // 10
    n_accepted = 0
    out = []
    months = [b"Jan", b"Feb", b"Mar", b"Apr", b"May", b"Jun", b"Jul", b"Aug",
              b"Sep", b"Oct", b"Nov", b"Dec"]
    for i in range(lines):
        date = b"%02d %s" % (1 + i * 28 // lines, months[11])
        time = b"%02d:%02d:%02d" % ((i // 3600) % 24, (i // 60) % 60, i % 60)
        if i == entry_at:
            out.append(b": %s %s KVR  Korvane : 17 areas processed" % (date, time))
        elif i >= next_accept and n_accepted < accepted:
            d = rng.randrange(dirs)
            out.append(b"! %s %s SEAL ACCEPTING F%07d.ZIP from 2:250/1 %s"
                       % (date, time, n_accepted, paths[d]))
            n_accepted += 1
            next_accept += accept_every
        else:
            pattern = others[rng.randrange(len(others))]
            out.append(pattern % (date, time, rng.randrange(dirs)))
    with open(os.path.join(outdir, "TOSS.LOG"), "wb") as f:
        f.write(b"\r\n".join(out) + b"\r\n")


if __name__ == "__main__":
    main()
