#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz (the normal build stays gcc) and runs each for
# SECONDS (default 30), one per processor at a time, starting from its seed corpus in tests/fuzz/corpus/.
# New inputs stay in build-fuzz/corpus; a crash leaves its input in build-fuzz/artifacts and fails the run.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

# Every target NAME_fuzz.cpp starts from seeds in corpus/NAME/: a target without them would only wander,
# and one without a folder would not run at all.
names=()
missing=()
for source in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  names+=("$name")
  compgen -G "tests/fuzz/corpus/$name/*" >/dev/null || missing+=("$name")
done
if ((${#missing[@]})); then
  echo "no seed corpus in tests/fuzz/corpus/ for: ${missing[*]}" >&2
  exit 1
fi

bash scripts/setup-debian.sh
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAV_FUZZ=ON \
  -DQAV_BUILD_BENCH=OFF -DQAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j2 --target qav_fuzz_targets

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
rm -f "$dir"/fuzz_*.failed
# Each target runs alone in one process; as many run side by side as there are processors.
fuzz() {
  local name=$1 seeds=$2
  local work=$dir/corpus/$name
  mkdir -p "$work"
  "$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/artifacts/$name-" -print_final_stats=1 "$work" "$seeds" 2>"$dir/fuzz_$name.log" ||
    touch "$dir/fuzz_$name.failed"
}
for name in "${names[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  echo "== fuzz_$name for ${seconds}s"
  fuzz "$name" "tests/fuzz/corpus/$name" &
done
wait

failed=()
for name in "${names[@]}"; do
  echo "== fuzz_$name"
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$dir/fuzz_$name.log" || true
  if [ -e "$dir/fuzz_$name.failed" ]; then
    tail -n 40 "$dir/fuzz_$name.log" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "crashes in: ${failed[*]} (inputs in $dir/artifacts)" >&2
  exit 1
fi
