#!/usr/bin/env bash
# The L task on a large log (50 MB, 100,000 calls, 8,000 users), timed next
# to its I/O floor: cat of exactly what the task reads (of the log the part
# from where today begins) and cp of what it writes. The task makes no fsync,
# so the floor has none. Not a test: it prints, it does not judge.
#   bench/callers_bench.sh [BUILD_BIN_DIR]    (CALLS, DAYS, USERS, RUNS to change the sizes;
#   DAILY_DATES=1 keeps only the first date line of every day, the hard case for the search)
set -euo pipefail
bin=$(cd "${1:-${TAVIKRA_BIN:-build/bin}}" && pwd)
calls=${CALLS:-100000}
days=${DAYS:-330}
users=${USERS:-8000}
runs=${RUNS:-5}
work=$(mktemp -d /tmp/tvbenchXXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/samplebbs" "$work" --users "$users" --calls "$calls" --days "$days" --lines 1 --quiet
ra=$work/RA
tavik=$work/TAVIK
log=$ra/LOG1.TXT
if [ "${DAILY_DATES:-0}" = 1 ]; then
  LC_ALL=C awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
    /^----------/ { day = substr($0, 13, 13); if (day == last) next; last = day } { print }' \
    "$log" >"$log.daily" && mv "$log.daily" "$log"
fi
today=$(LC_ALL=C date +'%d %b %y')
offset=$(grep -a -b -m1 -e "^----------  [A-Z][a-z][a-z] $today" "$log" | cut -d: -f1 || true)
offset=${offset:-0}

now() { date +%s%N; }
# Best of $runs, in microseconds.
best() {
  local best=0 start end t
  for _ in $(seq "$runs"); do
    "$@" >/dev/null 2>&1 || true
    start=$(now); "$@" >/dev/null 2>&1; end=$(now)
    t=$(( (end - start) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

run_task() {
  rm -f "$tavik/tavik!ra.ls0"
  (cd "$tavik" && TAVIKRA_DRIVE_C="$work" ./tavik\!ra -L)
}
read_floor() {
  cat "$tavik/tavik!ra.cf1" "$tavik/tavik!ra.cf2" "$ra/CONFIG.RA" "$ra/SYSINFO.BBS" \
      "$ra/MSGBASE/usersidx.bbs" "$ra/MSGBASE/users.bbs" >/dev/null
  tail -c +"$((offset + 1))" "$log" >/dev/null
}
outputs() { ls "$tavik/tavik!ra.ls0" "$tavik"/DISPLAY/*0.* "$tavik/tavik!ra.cf1"; }
mkdir "$work/copy"
write_floor() { cp $(outputs | tr '\n' ' ') "$work/copy/"; }

run_task >/dev/null
recorded=$(( $(stat -c %s "$tavik/tavik!ra.ls0") / 126 ))
task=$(best run_task)
floor_read=$(best read_floor)
floor_write=$(best write_floor)
floor=$((floor_read + floor_write))
echo "log: $(stat -c %s "$log") bytes, $(grep -a -c ' on-line at ' "$log") calls; today from byte $offset ($(( $(stat -c %s "$log") - offset )) bytes)"
echo "users: $users; calls recorded today: $recorded"
echo "L task:          ${task} us"
echo "I/O floor:       ${floor} us (read ${floor_read} us, write ${floor_write} us)"
awk -v t="$task" -v f="$floor" 'BEGIN { printf "ratio:           %.2f (target 2)\n", t / f }'
