#!/usr/bin/env bash
# Builds the filter-script tests and benchmark against each Lua engine in a
# build folder of its own (build-lua5.1, build-luajit), runs the tests, and
# with --bench also the invert benchmark. The engine the main build uses is
# chosen by cmake -DMORVANE_LUA=lua5.1|luajit; this script checks both.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-2}"
bench=0
[ "${1:-}" = "--bench" ] && bench=1
for engine in lua5.1 luajit; do
  dir="build-$engine"
  echo "== $engine ($dir)"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_LUA="$engine" >/dev/null
  targets=(--target test_scripting)
  [ "$bench" = 1 ] && targets+=(--target bench_lua)
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
  "$dir/test_scripting" --gtest_brief=1
  if [ "$bench" = 1 ]; then
    "$dir/bench/bench_lua" --benchmark_min_time=1
  fi
done
