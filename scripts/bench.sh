#!/usr/bin/env bash
# Builds and runs every benchmark under bench/ in an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAV_BUILD_BENCH=ON
cmake --build build-bench -j2
for b in build-bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  args=()
  # As root, the day chart's first load reads its file from the disk, not from the page cache.
  if [ "$(basename "$b")" = bench_history_chart ] && [ "$(id -u)" -eq 0 ]; then args=(--cold); fi
  "$b" "${args[@]}"
done
