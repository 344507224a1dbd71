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

# Best of three; each run of korvane gets a fresh copy of the log, since the
# run appends its completion entry to it.
best_korvane=
best_wc=
for i in 1 2 3; do
  cp "$work/gen/TOSS.LOG" "$work/gen/RUN.LOG"
  cat "$work/gen/RUN.LOG" > /dev/null
  t0=$(now)
  (cd "$work/gen" && "$korvane" AREAS /w /TNSEAL /TLRUN.LOG /AFAREA.DAT > "$work/out")
  t1=$(now)
  wc -l "$work/gen/RUN.LOG" > /dev/null
  t2=$(now)
  best_korvane=$(awk -v a="$t0" -v b="$t1" -v m="$best_korvane" \
    'BEGIN { d = b - a; if (m == "" || d < m) m = d; print m }')
  best_wc=$(awk -v a="$t1" -v b="$t2" -v m="$best_wc" \
    'BEGIN { d = b - a; if (m == "" || d < m) m = d; print m }')
done

grep -E 'Maximus Version|File Tosser entries|Re-building' "$work/out" || true
awk -v k="$best_korvane" -v w="$best_wc" 'BEGIN {
  printf "korvane: %.3f s\nwc -l:   %.3f s\nratio:   %.2f\n", k, w, k / w }'
