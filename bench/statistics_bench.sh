#!/usr/bin/env bash
# The S task (user and file statistics) on generated boards of 8,000 and
# 32,000 users with 100,000 files in 100 areas, timed next to its I/O floor:
# cat of exactly the files the run reads, cp of the display files it writes
# and the configuration it saves, with the one fsync it makes (the
# configuration). Peak resident size shows that memory does not grow with
# the user base. Not a test: it prints, it does not judge.
#   bench/statistics_bench.sh [BUILD_DIR]   (USERS, AREAS, FILES, RUNS to change the sizes)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
areas=${AREAS:-100}
files=${FILES:-1000}
runs=${RUNS:-5}
work=$(mktemp -d /tmp/tvbenchXXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tavikra samplebbs -j8 >/dev/null
bin=$build/bin

now() { date +%s%N; }
# Best of $runs, in microseconds, after one run to warm the cache.
best() {
  local best=0 start end t
  "$@" >/dev/null 2>&1
  for _ in $(seq "$runs"); do
    start=$(now); "$@" >/dev/null 2>&1; end=$(now)
    t=$(( (end - start) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

for users in ${USERS:-8000 32000}; do
  board=$work/board
  rm -rf "$board"
  "$bin/samplebbs" "$board" --users "$users" --areas "$areas" --files "$files" --quiet
  ra=$board/RA
  tavik=$board/TAVIK
  run_task() { (cd "$tavik" && TAVIKRA_DRIVE_C="$board" ./tavik\!ra -S); }
  read_floor() {
    cat "$tavik/tavik!ra.cf1" "$tavik/tavik!ra.cf2" "$ra/CONFIG.RA" "$ra/SYSINFO.BBS" \
        "$ra/MSGBASE/users.bbs" "$ra/MSGBASE/30_days.bbs" "$ra/FILES.RA" "$ra"/FILEBASE/HDR/* >/dev/null
  }
  write_floor() {
    rm -rf "$work/copy" && mkdir "$work/copy"
    cp "$tavik"/DISPLAY/* "$tavik/tavik!ra.cf1" "$work/copy/"
    sync "$work/copy/tavik!ra.cf1"
  }

  task=$(best run_task)
  floor_read=$(best read_floor)
  floor_write=$(best write_floor)
  floor=$((floor_read + floor_write))
  /usr/bin/time -f '%M' -o "$work/rss" bash -c "cd '$tavik' && TAVIKRA_DRIVE_C='$board' ./tavik\!ra -S" >/dev/null
  shown=$(ls "$tavik"/DISPLAY | wc -l)
  echo "users: $users; files: $((areas * files)) in $areas areas; display files written: $shown"
  echo "  S task:        ${task} us"
  echo "  I/O floor:     ${floor} us (read ${floor_read} us, write ${floor_write} us)"
  awk -v t="$task" -v f="$floor" 'BEGIN { printf "  ratio:         %.2f (target 2)\n", t / f }'
  echo "  peak RSS:      $(cat "$work/rss") KiB"
done
