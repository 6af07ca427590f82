#!/usr/bin/env bash
# The panel connected to the relay simulator: installs what is needed, builds, starts qav510-sim on loopback
# (replies paced as a gateway in front of a 19200 bit/s line would pace them, the motor running, an alarm to
# look at) and the panel with a demo program root whose settings connect to it at start.
#
# Environment: QAV510_HOME (the demo program root, default build/demo-home), QAV510_DEMO_PORT (5020).
# While it runs, the simulator takes commands on its control socket, for example:
#   socat - UNIX-CONNECT:build/demo-home/qav510-sim.sock      (then: help, state, trip 0 520, reset ...)
# Where mosquitto is installed, the plant's feed runs beside the panel: a broker on 127.0.0.1 at a free port
# and qav510 watch publishing the simulated relay to it; what the broker receives is written to
# build/demo-home/mqtt.log (the panel's archive events among it once the panel publishes too).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
No display to show the panel on. Run it under a virtual X server:
  xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/demo.sh
(xvfb-run comes with the Debian package xvfb, which scripts/setup-debian.sh installs.)
MSG
  exit 1
fi

bash scripts/setup-debian.sh
source scripts/configure.sh
cmake --build build -j2 --target CPL_QAV510 qav510-sim qav510-profile qav510

home=${QAV510_HOME:-$PWD/build/demo-home}
port=${QAV510_DEMO_PORT:-5020}
mkdir -p "$home"
build/app/settings/qav510-profile "$home/CPL_QAV510.INI" --tcp "127.0.0.1:$port" --autoconnect

build/sim/qav510-sim --tcp "127.0.0.1:$port" --baud 19200 --param 151=50 --param 200=1 --running \
  --control "$home/qav510-sim.sock" </dev/null >"$home/qav510-sim.log" 2>&1 &
children=($!)
trap 'kill "${children[@]}" 2>/dev/null; wait "${children[@]}" 2>/dev/null || true' EXIT
sim=${children[0]}
for _ in $(seq 50); do
  grep -q '^ready' "$home/qav510-sim.log" && break
  kill -0 "$sim" 2>/dev/null || { cat "$home/qav510-sim.log" >&2; exit 1; }
  sleep 0.1
done
echo "qav510-sim: $(head -n 1 "$home/qav510-sim.log")"
echo "alarm 12 380" | socat - "UNIX-CONNECT:$home/qav510-sim.sock" >/dev/null || true

if command -v mosquitto >/dev/null && command -v mosquitto_sub >/dev/null && command -v python3 >/dev/null; then
  broker=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$broker" >"$home/mosquitto.conf"
  mosquitto -c "$home/mosquitto.conf" >"$home/mosquitto.log" 2>&1 &
  children+=($!)
  for _ in $(seq 50); do
    mosquitto_pub -h 127.0.0.1 -p "$broker" -t qav510-demo/probe -n 2>/dev/null && break
    sleep 0.1
  done
  mosquitto_sub -h 127.0.0.1 -p "$broker" -t 'qav510/#' -v >"$home/mqtt.log" 2>&1 &
  children+=($!)
  build/app/cli/qav510 --tcp "127.0.0.1:$port" watch --quiet --mqtt "127.0.0.1:$broker" \
    >"$home/watch.log" 2>&1 &
  children+=($!)
  echo "MQTT: mosquitto on 127.0.0.1:$broker, qav510 watch publishing; mosquitto_sub -h 127.0.0.1 -p $broker -t 'qav510/#' -v"
fi

QAV510_HOME="$home" build/app/panel/CPL_QAV510 "$@"
