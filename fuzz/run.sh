#!/usr/bin/env bash
# A short, bounded fuzzing run of every target with libFuzzer (clang), each
# for SECONDS (60 by default), starting from the committed corpus. New
# inputs are kept in build-fuzz/corpus/; crashes are saved in build-fuzz/.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=clang++ cmake -S . -B build-fuzz -DBOARD_FUZZERS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
targets=(user_record status_record name_entry text_to_number strip_markers purge)
cmake --build build-fuzz -j 4 --target "${targets[@]/#/fuzz_}" >/dev/null
failed=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  log=build-fuzz/fuzz-$target.log
  if (cd build-fuzz && "fuzz/fuzz_$target" -max_total_time="$seconds" \
        -print_final_stats=1 "corpus/$target" "../fuzz/corpus/$target") \
        >"$log" 2>&1; then
    echo "$target: $(grep -m1 '^stat::number_of_executed_units' "$log" |
      sed 's/.*: *//') inputs in $seconds s, no finding"
  else
    echo "$target: FINDING, see $log"
    tail -n 30 "$log"
    failed=1
  fi
done
exit $failed
