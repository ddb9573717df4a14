#!/usr/bin/env bash
# Builds the programs and runs the benchmarks: VACATER's purge, kill, worst
# case and preview against cp, dd conv=fsync and cat of USER.LST, GAUGEBAR
# against df, in paired rounds on fresh copies of sample boards, with peak
# memory. Another build's programs may be measured the same way.
#   Usage: bench/run.sh [ROUNDS [VACATER GAUGEBAR [USERS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target bench_programs -j 4 >/dev/null
build/bench/bench_programs "$@"
