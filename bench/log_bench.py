#!/usr/bin/env python3
"""Times whole Korvane runs over a large tosser log against `wc -l` on the
same file, and measures Korvane's peak resident memory on a 1 GB log.

A board is generated (gen_tosser_log.py, with the board options below) into
a temporary folder, which is removed afterwards. Three programs are then run
in turn, round after round, so that other load on the machine falls on all
of them alike:
  wc -l TOSS.LOG
  korvane AREAS /wOUT.BAT /TNNONE /TLTOSS.LOG /AFAREA.DAT   (no tosser lines)
  korvane AREAS /wOUT.BAT /TNSEAL /TLTOSS.LOG /AFAREA.DAT   (the full run)
With --form htick the board is an htick log of a Linux board instead, and
the runs are wc -l and korvane ... /TNHTICK ... (the full run).
The log is cut back to its size after each Korvane run (which appends its
completion entry), so every run reads the same, warm file. The figures are
the medians of the rounds, of the elapsed time and of the processor time
(user and system) that each program took; the ratios are those of the
medians.

Then, unless --rss-mb is 0, a log of about that size (same shape) is
generated and one full run reports its peak resident memory (and time).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Of the generated log: TICK-style with CR LF line ends, and htick's.
BYTES_PER_LINE = {"tick": 81.2, "htick": 59.9}


def parse_args():
    p = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(HERE, "..", "build-rel"),
                   help="build folder holding korvane (default build-rel)")
    p.add_argument("--rounds", type=int, default=15,
                   help="rounds of alternating runs (default 15)")
    p.add_argument("--rss-mb", type=int, default=1024,
                   help="size of the log for the memory run in MB "
                        "(default 1024; 0: no memory run)")
    p.add_argument("--baseline", default=None, metavar="KORVANE",
                   help="another korvane binary, timed in the same rounds; "
                        "its full run must give the same output")
    p.add_argument("--tmp", default=None,
                   help="where the temporary folder goes (default: $TMPDIR)")
    g = p.add_argument_group("board (passed to gen_tosser_log.py)")
    g.add_argument("--lines", type=int, default=1_000_000)
    g.add_argument("--accepted", type=int, default=100_000)
    g.add_argument("--dirs", type=int, default=2_000)
    g.add_argument("--unclaimed", type=int, default=500)
    g.add_argument("--areas", type=int, default=5_000)
    g.add_argument("--line-end", choices=["crlf", "lf"], default="crlf")
    g.add_argument("--form", choices=["tick", "htick"], default="tick",
                   help="the log's form (htick: LF line ends)")
    return p.parse_args()


def generate(args, outdir, lines, accepted):
    subprocess.run(
        [sys.executable, os.path.join(HERE, "gen_tosser_log.py"), outdir,
         "--lines", str(lines), "--accepted", str(accepted),
         "--dirs", str(args.dirs), "--unclaimed", str(args.unclaimed),
         "--areas", str(args.areas), "--line-end", args.line_end,
         "--form", args.form],
        check=True)


def run(argv, stdout_path):
    """Runs argv with stdout into stdout_path; (seconds, rusage)."""
    with open(stdout_path, "wb") as out:
        t0 = time.perf_counter()
        child = subprocess.Popen(argv, stdout=out, close_fds=True)
        _, status, usage = os.wait4(child.pid, 0)
        t1 = time.perf_counter()
    child.returncode = os.waitstatus_to_exitcode(status)
    # 6: the run with a tosser name no line carries warns of the set-up.
    if child.returncode not in (0, 1, 6):
        sys.exit("%s exited with %d" % (argv, child.returncode))
    return t1 - t0, usage


def peak(argv, work):
    """Runs argv once; (seconds, peak RSS in KiB).

    The peak is taken by /usr/bin/time: a child started straight from this
    script would report the script's own resident memory, which it keeps
    across exec, whenever that is the larger.
    """
    report = os.path.join(work, "rss")
    seconds, _ = run(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                     os.path.join(work, "out"))
    with open(report) as f:
        return seconds, int(f.read().split()[-1])


def korvane_argv(korvane, tosser):
    return [korvane, "AREAS", "/wOUT.BAT", "/TN" + tosser, "/TLTOSS.LOG",
            "/AFAREA.DAT"]


def main():
    args = parse_args()
    korvane = os.path.abspath(os.path.join(args.build, "korvane"))
    if not os.access(korvane, os.X_OK):
        sys.exit("no %s: build first" % korvane)
    work = tempfile.mkdtemp(prefix="korvane-bench-", dir=args.tmp)
    try:
        board = os.path.join(work, "board")
        generate(args, board, args.lines, args.accepted)
        os.chdir(board)
        size = os.path.getsize("TOSS.LOG")
        print("log: %d bytes, %d lines, %s line ends; %d accepted files over "
              "%d directories (%d unclaimed); %d areas"
              % (size, args.lines, args.line_end.upper(), args.accepted,
                 args.dirs, args.unclaimed, args.areas))
        tosser = "HTICK" if args.form == "htick" else "SEAL"
        programs = [("wc -l", ["wc", "-l", "TOSS.LOG"])]
        if args.form == "tick":
            programs.append(("korvane, no tosser lines",
                             korvane_argv(korvane, "NONE")))
        programs.append(("korvane, full run", korvane_argv(korvane, tosser)))
        if args.baseline:
            baseline = os.path.abspath(args.baseline)
            if args.form == "tick":
                programs.append(("baseline, no tosser lines",
                                 korvane_argv(baseline, "NONE")))
            programs.append(("baseline, full run",
                             korvane_argv(baseline, tosser)))
        times = {name: [] for name, _ in programs}
        cpu = {name: [] for name, _ in programs}
        outputs = {}
        for _ in range(args.rounds + 1):  # the first round only warms up
            for name, argv in programs:
                seconds, usage = run(argv, os.path.join(work, "out"))
                os.truncate("TOSS.LOG", size)
                times[name].append(seconds)
                cpu[name].append(usage.ru_utime + usage.ru_stime)
                if name.endswith("full run"):
                    with open(os.path.join(work, "out"), "rb") as f:
                        stdout = f.read()
                    with open("OUT.BAT", "rb") as f:
                        outputs[name] = (stdout, f.read())
        if len(set(outputs.values())) != 1:
            sys.exit("the baseline gives another output")
        sys.stdout.write(outputs["korvane, full run"][0].decode("latin-1"))
        medians = {name: statistics.median(t[1:]) for name, t in times.items()}
        cpu_medians = {name: statistics.median(t[1:])
                       for name, t in cpu.items()}
        wc = medians["wc -l"]
        print("medians of %d alternating rounds (elapsed; processor time, "
              "which other load disturbs less):" % args.rounds)
        for name, _ in programs:
            print("  %-27s %7.1f ms  (%.2f x wc -l; min %.1f, max %.1f)"
                  "  processor %.1f ms (%.2f x)"
                  % (name, 1000 * medians[name], medians[name] / wc,
                     1000 * min(times[name][1:]), 1000 * max(times[name][1:]),
                     1000 * cpu_medians[name],
                     cpu_medians[name] / cpu_medians["wc -l"]))

        if args.rss_mb > 0:
            shutil.rmtree(board)
            os.chdir(work)
            lines = int(args.rss_mb * 1024 * 1024 / BYTES_PER_LINE[args.form])
            accepted = lines * args.accepted // args.lines
            generate(args, board, lines, accepted)
            os.chdir(board)
            big = os.path.getsize("TOSS.LOG")
            subprocess.run(["cat", "TOSS.LOG"], stdout=subprocess.DEVNULL,
                           check=True)
            wc_s, wc_rss = peak(["wc", "-l", "TOSS.LOG"], work)
            print("log of %d bytes (%d lines): wc -l %.0f ms, peak RSS %.1f MB"
                  % (big, lines, 1000 * wc_s, wc_rss / 1024))
            for name, binary in [("korvane", korvane),
                                 ("baseline", args.baseline)]:
                if binary:
                    k_s, k_rss = peak(korvane_argv(os.path.abspath(binary),
                                                   tosser), work)
                    os.truncate("TOSS.LOG", big)
                    print("  %s, full run: %.0f ms, peak RSS %.1f MB"
                          % (name, 1000 * k_s, k_rss / 1024))
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
