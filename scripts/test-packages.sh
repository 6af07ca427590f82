#!/usr/bin/env bash
# The Debian packages as a user gets them: builds the four of them (scripts/package.sh), runs lintian on them
# (an error or a warning fails), installs them with apt-get, validates the installed desktop entry and
# metainfo, and runs what they installed from /usr: qav510 --help, qav510-sim --help, qav510 identify against
# the simulator, a program built against the -dev package twice (with find_package, and with pkg-config
# alone), and the panel under Xvfb, started from a fresh home folder whose connection qav510-profile wrote,
# connecting to the installed simulator. A screenshot of the panel is left in build/installed-panel.png when
# imagemagick is there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/package.sh
packages=("$PWD"/build/packages/*.deb)
[ "${#packages[@]}" -eq 4 ] || { echo "expected four packages: ${packages[*]}" >&2; exit 1; }

echo "== lintian"
lintian_status=0
lintian --fail-on error,warning "${packages[@]}" >build/lintian.txt 2>&1 || lintian_status=$?
grep -v '^running with root privileges' build/lintian.txt || true
[ "$lintian_status" -eq 0 ] || { echo "lintian: errors or warnings in the packages" >&2; exit 1; }

echo "== apt-get install"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=600 --reinstall "${packages[@]}"

echo "== desktop entry and metainfo"
desktop-file-validate /usr/share/applications/example.qav510.CPL_QAV510.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.qav510.CPL_QAV510.metainfo.xml
test -f /usr/share/icons/hicolor/scalable/apps/example.qav510.CPL_QAV510.svg
test -f /usr/share/cpl-qav510/CPL_QAV510.html  # where the installed program looks for its guide
for page in CPL_QAV510 qav510 qav510-profile qav510-sim; do
  test -f "/usr/share/man/man1/$page.1.gz"
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A user with nothing yet: the installed panel must keep everything in this home folder.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QAV510_HOME

# Polls `condition` (a command) every 0.2 s for up to `seconds`.
eventually() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  "$@"
}

echo "== qav510 --help, qav510-sim --help"
/usr/bin/qav510 --help >"$work/qav510.help"
grep -q '^  qav510 \[CONNECTION\] COMMAND' "$work/qav510.help"
/usr/bin/qav510-sim --help >"$work/sim.help"
grep -q '^Usage: qav510-sim' "$work/sim.help"

echo "== the installed simulator"
/usr/bin/qav510-sim --tcp 127.0.0.1:0 --param 151=50 --param 200=1 --running --verbose \
  </dev/null >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
eventually 30 grep -q '^ready tcp=' "$work/sim.out"
port=$(sed -n 's/^ready tcp=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
echo "qav510-sim: $(head -n 1 "$work/sim.out")"

echo "== qav510 identify"
/usr/bin/qav510 --tcp "127.0.0.1:$port" identify

echo "== the -dev package needs the library's package alone"
dev_depends=$(dpkg-query -W -f '${Depends}' libqav508dll-dev)
[ "$dev_depends" = "libqav508dll1 (= $(dpkg-query -W -f '${Version}' libqav508dll1))" ] ||
  { echo "libqav508dll-dev depends on: $dev_depends" >&2; exit 1; }
dpkg-query -W -f '${Depends}\n' cpl-qav510 | grep -q 'libqav508dll1 (= '

echo "== find_package(QAV508DLL)"
cmake -S packaging/consumer -B "$work/consumer" -G Ninja >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/qav508dll-consumer" "$port"

echo "== pkg-config qav508dll"
# shellcheck disable=SC2046  # the flags are words
cc -o "$work/pkg-config-consumer" packaging/consumer/main.c $(pkg-config --cflags --libs qav508dll)
"$work/pkg-config-consumer" "$port"

echo "== the installed panel under Xvfb"
root=$XDG_DATA_HOME/CPL_QAV510
mkdir -p "$root"
/usr/bin/qav510-profile "$root/CPL_QAV510.INI" --tcp "127.0.0.1:$port" --autoconnect --autostart
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
eventually 30 test -s "$work/display"
export DISPLAY=:$(cat "$work/display")
requests_before=$(wc -l <"$work/sim.log")
QT_QPA_PLATFORM=xcb /usr/bin/CPL_QAV510 >"$work/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
polled() {
  kill -0 "$panel" || { cat "$work/panel.log" >&2; exit 1; }
  [ "$(wc -l <"$work/sim.log")" -ge $((requests_before + 30)) ]
}
# The splash lasts three seconds; then the panel connects by itself and polls the relay.
eventually 90 polled || { echo "the panel does not poll the simulator" >&2; cat "$work/panel.log" >&2; exit 1; }
test -d "$root/qav_settings" && test -d "$root/qav_db"
test ! -e /usr/bin/qav_settings && test ! -e /usr/bin/qav_db
grep -qx 'Exec="/usr/bin/CPL_QAV510"' "$XDG_CONFIG_HOME/autostart/CPL_QAV510.desktop"
if command -v import >/dev/null; then
  sleep 2
  import -window root build/installed-panel.png
fi
echo "the installed panel polls the installed simulator ($(($(wc -l <"$work/sim.log") - requests_before)) requests);" \
  "its data in $root, autostart runs /usr/bin/CPL_QAV510"
