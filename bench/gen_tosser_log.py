#!/usr/bin/env python3
"""Writes a board for the log benchmark: a large tosser log, a matching
Maximus 3.x FArea.Dat, an empty area list file and a korvane.ini.

The log holds LINES lines; ACCEPTED of them are files that the tosser SEAL
accepted, spread at random over DIRS directories, of which UNCLAIMED are the
download path of no area. The other lines come from other writers and other
events (a few of them from SEAL itself). One earlier completion entry of
Korvane stands a hundredth of the way in, so the files before it do not
count. FArea.Dat holds AREAS areas, one for each claimed directory and the
rest for directories that no log line names, in shuffled order.
"""
import argparse
import os
import random
import struct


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


MONTHS = [b"Jan", b"Feb", b"Mar", b"Apr", b"May", b"Jun", b"Jul", b"Aug",
          b"Sep", b"Oct", b"Nov", b"Dec"]

OTHERS = [
    b"+ %s %s MAX  Scanning file areas for new uploads, pass %d of today",
    b"  %s %s BINK Outbound call to 2:250/%d complete, 48211 bytes, cps 2891",
    b"= %s %s SEAL Processing inbound TIC file NET%05d.TIC from 2:250/1 now",
    b"# %s %s SQSH Packed 12 messages for 2:280/%d into bundle 0000FFE1.MO0",
    b"| %s %s SEAL ACCEPTING REJECT.ZIP D:\\FILES\\BOARD\\AREA%04d\\ (dupe)",
    b"* %s %s SEAL Hatching into area ALLFIX, %d files in queue for links",
]


HTICK_OTHERS = [
    b"6 %s  File \"nodediff.a%02d\": size: 48211, crc: 8F3A21C0",
    b"1 %s  Start tossing, %d files in the inbound",
    b"7 %s  Sending to 2:250/%d the file nodediff.a47",
    b"5 %s  Tic file ZZ%06d.TIC processed, echo NODEDIFF",
]


def parse_args():
    p = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("outdir", help="receives TOSS.LOG, FAREA.DAT, AREAS and korvane.ini")
    p.add_argument("--lines", type=int, default=1_000_000,
                   help="lines in the log (default 1000000, about 82 MB)")
    p.add_argument("--accepted", type=int, default=100_000,
                   help="files SEAL accepted (default 100000)")
    p.add_argument("--dirs", type=int, default=2_000,
                   help="directories they go to (default 2000)")
    p.add_argument("--unclaimed", type=int, default=500,
                   help="of those, directories no area claims (default 500)")
    p.add_argument("--areas", type=int, default=5_000,
                   help="areas in FAREA.DAT (default 5000)")
    p.add_argument("--line-end", choices=["crlf", "lf"], default="crlf",
                   help="line ends of the log (default crlf)")
    p.add_argument("--seed", type=int, default=1, help="random seed")
    p.add_argument("--form", choices=["tick", "htick"], default="tick",
                   help="the log's form: TICK-style (SEAL's lines, the "
                        "default) or htick's (its header each 2000 lines, "
                        "Moved lines, LF line ends, paths of a Linux board)")
    args = p.parse_args()
    if args.unclaimed > args.dirs:
        p.error("--unclaimed exceeds --dirs")
    if args.areas < args.dirs - args.unclaimed:
        p.error("--areas must be at least --dirs minus --unclaimed")
    if args.accepted > args.lines:
        p.error("--accepted exceeds --lines")
    return args


def main():
    args = parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)

    if args.form == "htick":
        paths = [b"/var/max/files/area%04d/" % i for i in range(args.dirs)]
    else:
        paths = [b"D:\\FILES\\BOARD\\AREA%04d\\" % i
                 for i in range(args.dirs)]
    claimed = args.dirs - args.unclaimed
    areas = [(b"AREA%04d" % i, paths[i]) for i in range(claimed)]
    areas += [(b"CDROM%05d" % i, b"E:\\CD\\DISK%05d\\" % i)
              for i in range(args.areas - claimed)]
    rng.shuffle(areas)
    with open(os.path.join(args.outdir, "FAREA.DAT"), "wb") as f:
        f.write(farea_dat(areas))
    with open(os.path.join(args.outdir, "AREAS"), "wb"):
        pass
    # A run needs a Command, even one that only writes the command lines.
    with open(os.path.join(args.outdir, "korvane.ini"), "wb") as f:
        f.write(b"Command=MAKEFB\n")

    eol = b"\r\n" if args.line_end == "crlf" else b"\n"
    if args.form == "htick":
        eol = b"\n"
    lines = args.lines
    entry_at = lines // 100
    accept_every = lines / max(args.accepted, 1)
    next_accept = 0.0
    n_accepted = 0
    with open(os.path.join(args.outdir, "TOSS.LOG"), "wb") as f:
        chunk = []
        for i in range(lines):
            stamp = b"%02d %s %02d:%02d:%02d" % (
                1 + i * 28 // lines, MONTHS[11], (i // 3600) % 24,
                (i // 60) % 60, i % 60)
            if args.form == "htick":
                time = stamp[7:]
                if i == entry_at:
                    chunk.append(b": %s KVR  Korvane : 17 areas processed"
                                 % stamp)
                elif i % 2000 == 0:
                    chunk.append(b"")
                    chunk.append(b"----------  Wed 25 Oct 2023, htick/lnx "
                                 b"1.9.0-cur 2023-10-25")
                elif i >= next_accept and n_accepted < args.accepted:
                    d = rng.randrange(args.dirs)
                    chunk.append(b"M %s  Moved /var/spool/in/f%07d.zip to "
                                 b"%sf%07d.zip" % (time, n_accepted, paths[d],
                                                   n_accepted))
                    n_accepted += 1
                    next_accept += accept_every
                else:
                    chunk.append(HTICK_OTHERS[rng.randrange(len(HTICK_OTHERS))]
                                 % (time, rng.randrange(args.dirs)))
            elif i == entry_at:
                chunk.append(b": %s KVR  Korvane : 17 areas processed" % stamp)
            elif i >= next_accept and n_accepted < args.accepted:
                d = rng.randrange(args.dirs)
                chunk.append(b"! %s SEAL ACCEPTING F%07d.ZIP from 2:250/1 %s"
                             % (stamp, n_accepted, paths[d]))
                n_accepted += 1
                next_accept += accept_every
            else:
                pattern = OTHERS[rng.randrange(len(OTHERS))]
                chunk.append(pattern.replace(b"%s %s", b"%s")
                             % (stamp, rng.randrange(args.dirs)))
            if len(chunk) == 65536:
                f.write(eol.join(chunk) + eol)
                chunk = []
        if chunk:
            f.write(eol.join(chunk) + eol)


if __name__ == "__main__":
    main()
