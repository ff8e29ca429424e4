#!/bin/sh
# The user editor's list on a generated base of 60,000 users (USERS to
# change): opening the user editor (the index is built), End, a column change
# and the search of a name, each key timed from handing it to the program to
# the program waiting for the next one. Target: every answer under 100 ms.
# Each figure is the median of RUNS runs.
#
#   bench/user_list_bench.sh [build-dir] [runs]   (a Release build is made there)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
RUNS=${2:-5}
USERS=${USERS:-60000}
WORK=$(mktemp -d /tmp/tvbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
cmake --build "$BUILD" --target setup samplebbs -j8 >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
LIBS=""
for lib in setup callers levels messaging statistics display userbase ui core platform; do
  LIBS="$LIBS $BUILD/lib$lib.a"
done
# shellcheck disable=SC2086
g++ -std=c++20 -O2 -I"$SRC/src" "$SRC/bench/user_list_bench.cpp" -o "$WORK/user_list_bench" \
  -Wl,--start-group $LIBS -Wl,--end-group -lncursesw -ltermkey

"$BUILD/bin/samplebbs" "$WORK/bbs" --users "$USERS" --quiet
i=0
while [ "$i" -lt "$RUNS" ]; do
  TAVIKRA_DRIVE_C="$WORK/bbs" "$WORK/user_list_bench" >"$WORK/run.$i" || status=$?
  i=$((i + 1))
done
head -1 "$WORK/run.0"
# The median of each line's figure over the runs.
awk '
  / ms$/ && !/slowest/ {
    label = $0; sub(/ +[0-9.]+ ms$/, "", label)
    value = $(NF - 1)
    if (!(label in count)) order[++n] = label
    values[label, ++count[label]] = value
  }
  END {
    for (i = 1; i <= n; i++) {
      l = order[i]; c = count[l]
      for (a = 1; a <= c; a++) v[a] = values[l, a]
      for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
      m = (c % 2) ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
      printf "%s %8.2f ms (median of %d)\n", l, m, c
      if (m > worst) worst = m
    }
    printf "slowest median answer: %.2f ms (target: under 100 ms)\n", worst
    exit worst < 100 ? 0 : 2
  }' "$WORK"/run.*
grep "opened:" "$WORK/run.0" | sed 's/^ *//'
