#!/usr/bin/env bash
# Soak: the panel (offscreen) polls the relay simulator over Modbus TCP for MINUTES (default 30) while the
# simulator cycles through faults: drops, exceptions, closed connections, silence, serial corruption (kept
# in the cycle though it has no effect over TCP) and being killed and restarted. Every minute
# it samples the panel's resident memory, open descriptors and threads, and counts the requests the
# simulator served, so a panel that stopped polling shows too. Fails when the panel ends early or grows
# after the warm-up. With --keep-connection the cycle leaves out the faults that end the connection (closes
# and the restart), for a panel that does not reconnect by itself.
#   bash bench/soak/soak.sh [MINUTES] [BUILD_DIR] [--keep-connection]
set -euo pipefail
cd "$(dirname "$0")/../.."

minutes=${1:-30}
build=${2:-build}
warmup=2            # minutes before the figures must hold still
rss_slack_kb=4096   # allocator noise allowed after the warm-up
cmake --build "$build" -j2 --target CPL_QAV510 qav510-sim qav510-profile >/dev/null

home=$(mktemp -d /tmp/qav510-soak-XXXXXX)
simlog=$home/sim.log
sim=
panel=
cleanup() {
  kill $panel $sim 2>/dev/null || true
  wait $panel $sim 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# Starts the simulator on $port (0 the first time: a free one), waits for its ready line.
start_sim() {
  local before
  before=$(grep -c '^ready' "$simlog" 2>/dev/null || true)
  "$build/sim/qav510-sim" --tcp "127.0.0.1:${port:-0}" --param 151=50 --param 200=1 --running --verbose \
    --control "$home/sim.sock" </dev/null >>"$simlog" 2>&1 &
  sim=$!
  for _ in $(seq 100); do
    [ "$(grep -c '^ready' "$simlog" || true)" -gt "${before:-0}" ] && break
    sleep 0.1
  done
  port=$(grep '^ready' "$simlog" | tail -n 1 | sed 's/.*tcp=127.0.0.1:\([0-9]*\).*/\1/')
}

control() {
  echo "$*" | socat -t 2 - "UNIX-CONNECT:$home/sim.sock" >/dev/null 2>&1 || true
}

# The requests logged since the last call; the log is emptied, so it never grows large.
requests() {
  grep -c -v '^ready' "$simlog" || true
  : >"$simlog"
}

start_sim
"$build/app/settings/qav510-profile" "$home/CPL_QAV510.INI" --tcp "127.0.0.1:$port" --autoconnect
# The offscreen platform's default screen is smaller than the panel needs; give it a desktop-sized one.
echo '{"screens":[{"name":"soak","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96}]}' >"$home/screen.json"
QT_QPA_PLATFORM="offscreen:configfile=$home/screen.json" QAV510_HOME="$home" "$build/app/panel/CPL_QAV510" -copy \
  >"$home/panel.log" 2>&1 &
panel=$!

# One fault phase every 10 s; a minute holds one of each.
phases=("drop 0.3" "drop 0" "exception 0.3" "exception 0" "close 0.05" "close 0" "silence 5" "corrupt 0.3"
  "corrupt 0" "kill")
if [ "${3:-}" = --keep-connection ]; then
  phases=("drop 0.3" "drop 0" "exception 0.3" "exception 0" "delay 50" "delay 0" "silence 5" "corrupt 0.3"
    "corrupt 0" "drop 1" "drop 0")
fi
sample() {
  local status=/proc/$panel/status
  local rss threads fds
  rss=$(awk '/^VmRSS/ {print $2}' "$status")
  threads=$(awk '/^Threads/ {print $2}' "$status")
  fds=$(ls "/proc/$panel/fd" | wc -l)
  echo "$1 $rss $fds $threads $2"
}

echo "minute rss_kb fds threads requests_served"
samples=()
requests >/dev/null
phase=0
end=$((SECONDS + minutes * 60))
next_sample=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  kill -0 "$panel" 2>/dev/null || { echo "the panel ended early" >&2; cat "$home/panel.log" >&2; exit 1; }
  step=${phases[$((phase % ${#phases[@]}))]}
  phase=$((phase + 1))
  if [ "$step" = kill ]; then
    kill -9 "$sim"
    wait "$sim" 2>/dev/null || true
    sleep 3
    start_sim
  else
    control "$step"
  fi
  sleep 10
  if [ $SECONDS -ge $next_sample ]; then
    line=$(sample $((${#samples[@]} + 1)) "$(requests)")
    samples+=("$line")
    echo "$line"
    next_sample=$((next_sample + 60))
  fi
done

# After the warm-up: resident memory within the slack, descriptors and threads back where they were, and
# requests served in every minute.
printf '%s\n' "${samples[@]}" | awk -v warmup="$warmup" -v slack="$rss_slack_kb" '
  $1 == warmup { rss0 = $2; fds0 = $3; threads0 = $4 }
  $1 > warmup {
    if ($2 - rss0 > growth) growth = $2 - rss0
    if ($3 > fds0 + 2) fdgrowth = 1
    if ($4 > threads0 + 2) threadgrowth = 1
  }
  $1 >= warmup && $5 == 0 { idle = 1 }
  END {
    printf "after the warm-up: rss growth %d kB, descriptors %s, threads %s, polling %s\n", growth,
      fdgrowth ? "GREW" : "flat", threadgrowth ? "GREW" : "flat", idle ? "STOPPED" : "throughout"
    exit (growth > slack || fdgrowth || threadgrowth || idle) ? 1 : 0
  }'
