#!/usr/bin/env bash
# Builds the programs and runs the benchmarks: VACATER against cp, GAUGEBAR
# against df, with peak memory.  Usage: bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target bench_programs -j 4 >/dev/null
build/bench/bench_programs "$@"
