#!/bin/sh
# The daily event's pack and 30-day update on generated bases of 8,000 and
# 60,000 users, timed against their I/O floor: reading exactly the files the
# two tasks read (cat to /dev/null) plus writing the files they write (cp of
# the same outputs) with the fsyncs of the four backups. Target: within 2x.
#
#   bench/userbase_pack_bench.sh [build-dir]   (a Release build is made there)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
WORK=$(mktemp -d /tmp/tvbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target userbase samplebbs -j8 >/dev/null
g++ -std=c++20 -O2 -I"$SRC/src" "$SRC/bench/userbase_bench.cpp" -o "$WORK/userbase_bench" \
  -Wl,--start-group "$BUILD/libuserbase.a" "$BUILD/libcore.a" "$BUILD/libui.a" "$BUILD/libplatform.a" \
  -Wl,--end-group -lncursesw

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

for USERS in 8000 60000; do
  "$BUILD/bin/samplebbs" "$WORK/sample" --users $USERS --quiet
  BASE="$WORK/sample/RA/MSGBASE"
  cp -r "$BASE" "$WORK/pristine"

  # The floor. The pack reads the four files once, the update users.bbs and
  # 30_days.bbs; they write four backups (flushed), the four files, the index
  # and 30_days.bbs again.
  cd "$BASE"
  t0=$(now)
  cat users.bbs usersxi.bbs lastread.bbs 30_days.bbs users.bbs 30_days.bbs >/dev/null
  for f in users usersxi lastread 30_days; do cp $f.bbs $f.bak; done
  sync users.bak usersxi.bak lastread.bak 30_days.bak
  for f in users usersxi lastread 30_days 30_days; do cp $f.bbs $f.out; done
  cp usersidx.bbs usersidx.out
  t1=$(now)
  floor=$(elapsed "$t0" "$t1")
  cd "$WORK"

  rm -rf "$BASE" && cp -r "$WORK/pristine" "$BASE"
  task=$(TAVIKRA_DRIVE_C="$WORK/sample" "$WORK/userbase_bench" 2>&1 >/dev/null)
  ratio=$(echo "scale=2; $task / $floor" | bc)
  printf '%6d users: pack + update %6.3f s, I/O floor %6.3f s, ratio %s\n' $USERS "$task" "$floor" "$ratio"
  rm -rf "$WORK/sample" "$WORK/pristine"
done
