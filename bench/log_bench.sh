#!/bin/sh
# Times a full Korvane run over a large tosser log against `wc -l` on the
# same file, and prints the ratio of the two.
#
# Usage: bench/log_bench.sh [BUILD_DIR] [LINES] [ACCEPTED] [DIRS]
# Defaults: build, 1000000 lines, 100000 accepted files, 2000 directories.
# Each program is run three times; the best time of each counts.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
lines=${2:-1000000}
accepted=${3:-100000}
dirs=${4:-2000}
korvane="$build/korvane"
[ -x "$korvane" ] || { echo "no $korvane: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_tosser_log.py" "$work/gen" "$lines" "$accepted" "$dirs"
ls -l "$work/gen/TOSS.LOG" | awk '{ printf "log: %d bytes, ", $5 }'
wc -l < "$work/gen/TOSS.LOG" | awk '{ print $1 " lines" }'

now() { date +%s.%N; }

# best_of CMD...: the shortest of three runs of CMD, in seconds. Each run
# gets a fresh copy of the log, since a Korvane run appends its completion
# entry to it.
best_of() {
  best=
  for i in 1 2 3; do
    cp "$work/gen/TOSS.LOG" "$work/gen/RUN.LOG"
    cat "$work/gen/RUN.LOG" > /dev/null
    t0=$(now)
    "$@"
    t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" \
      'BEGIN { d = b - a; if (m == "" || d < m) m = d; print m }')
  done
  echo "$best"
}

run_korvane() {
  (cd "$work/gen" && "$korvane" AREAS /w "/TN$1" /TLRUN.LOG /AFAREA.DAT > "$work/out")
}

wc_time=$(best_of sh -c "wc -l '$work/gen/RUN.LOG' > /dev/null")
# A tosser name that no line carries: reading and splitting the log alone.
floor_time=$(best_of run_korvane NONE)
full_time=$(best_of run_korvane SEAL)

grep -E 'Maximus Version|File Tosser entries|Re-building' "$work/out" || true
awk -v k="$full_time" -v f="$floor_time" -v w="$wc_time" 'BEGIN {
  printf "wc -l:                    %.3f s\n", w
  printf "korvane, no tosser lines: %.3f s  (%.2f x wc -l)\n", f, f / w
  printf "korvane, full run:        %.3f s  (%.2f x wc -l)\n", k, k / w }'
