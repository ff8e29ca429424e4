#!/bin/sh
# The daily event's pack and 30-day update on generated bases of 1,000, 8,000
# and 60,000 users, each timed against its I/O floor: reading exactly the
# files the task reads (cat to /dev/null) plus writing the files it writes (cp
# of the same outputs), with the fsyncs it must make. Targets: within 2x, a
# peak resident memory under 16 MiB, and time growing linearly (the exponent
# of the growth from the smallest to the largest base is printed). The pack
# runs by name (key 1: the sample's file order is nearly that already) and by
# location (key 3: a scattered order). Each time is the median of RUNS runs.
#
#   bench/userbase_pack_bench.sh [build-dir] [runs]   (a Release build is made there)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
RUNS=${2:-3}
WORK=$(mktemp -d /tmp/tvbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
cmake --build "$BUILD" --target userbase samplebbs -j8 >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
g++ -std=c++20 -O2 -I"$SRC/src" "$SRC/bench/userbase_bench.cpp" -o "$WORK/userbase_bench" \
  -Wl,--start-group "$BUILD/libuserbase.a" "$BUILD/libcore.a" "$BUILD/libui.a" "$BUILD/libplatform.a" \
  -Wl,--end-group -lncursesw

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# The floor of a task, in $BASE: pack reads the four files once and writes
# four flushed backups, the four files and the index; the update reads
# users.bbs and 30_days.bbs and writes 30_days.bbs.
floor() {
  cd "$BASE"
  t0=$(now)
  if [ "$1" = pack ]; then
    cat users.bbs usersxi.bbs lastread.bbs 30_days.bbs >/dev/null
    for f in users usersxi lastread 30_days; do cp $f.bbs $f.bak; done
    sync users.bak usersxi.bak lastread.bak 30_days.bak
    for f in users usersxi lastread 30_days usersidx; do cp $f.bbs $f.out; done
  else
    cat users.bbs 30_days.bbs >/dev/null
    cp 30_days.bbs 30_days.out
  fi
  t1=$(now)
  rm -f ./*.out ./*.bak
  cd "$WORK"
  elapsed "$t0" "$t1"
}

SIZES="1000 8000 60000"
: >"$WORK/summary"
for USERS in $SIZES; do
  "$BUILD/bin/samplebbs" "$WORK/sample" --users $USERS --quiet
  BASE="$WORK/sample/RA/MSGBASE"
  cp -r "$BASE" "$WORK/pristine"
  for TASK in "pack 1" "pack 3" "update"; do
    set -- $TASK
    : >"$WORK/t" && : >"$WORK/f" && : >"$WORK/m"
    i=0
    while [ $i -lt "$RUNS" ]; do
      rm -rf "$BASE" && cp -r "$WORK/pristine" "$BASE"
      floor "$1" >>"$WORK/f"
      rm -rf "$BASE" && cp -r "$WORK/pristine" "$BASE"
      TAVIKRA_DRIVE_C="$WORK/sample" /usr/bin/time -f '%M' -o "$WORK/rss" \
        "$WORK/userbase_bench" $TASK 2>>"$WORK/t" >/dev/null
      cat "$WORK/rss" >>"$WORK/m"
      i=$((i + 1))
    done
    task=$(median <"$WORK/t")
    fl=$(median <"$WORK/f")
    rss=$(sort -n "$WORK/m" | tail -1)
    ratio=$(echo "scale=2; $task / $fl" | bc)
    name=$(echo "$TASK" | sed 's/pack /pack key /')
    printf '%6d users: %-10s %6.3f s, I/O floor %6.3f s, ratio %5s, peak RSS %6d KiB\n' \
      $USERS "$name" "$task" "$fl" "$ratio" "$rss"
    echo "$name|$USERS|$task" >>"$WORK/summary"
  done
  rm -rf "$WORK/sample" "$WORK/pristine"
done

# Growth: time ~ users^e between the smallest and the largest base.
for name in "pack key 1" "pack key 3" "update"; do
  grep "^$name|" "$WORK/summary" | awk -F'|' -v name="$name" '
    NR == 1 { u0 = $2; t0 = $3 } { u1 = $2; t1 = $3 }
    END { if (t0 > 0) printf "growth %-10s exponent %.2f (%d to %d users)\n", name, log(t1 / t0) / log(u1 / u0), u0, u1 }'
done
