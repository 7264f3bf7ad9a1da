#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time, all at once.
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
# Exit 77 (skipped) when clang or its fuzzer runtime is missing; non-zero on any finding.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-fuzz}
seconds=${2:-20}

cxx=$(command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found, skipping"; exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' |
     "$cxx" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "fuzz: clang's libFuzzer runtime is missing (libclang-rt-dev), skipping"; exit 77
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here/tests/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }

# Qt must not try to reach a display or a message handler that is not there.
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false" TZ=${TZ:-Asia/Shanghai}
# Leaks of the process-wide Qt and ICU singletons are not findings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
pids=()
names=()
for target in fuzz_event fuzz_reminder_record fuzz_usage_response fuzz_json_document fuzz_jwt fuzz_html; do
  [ -x "$build/$target" ] || { echo "fuzz: $target not built (its source is absent), skipped"; continue; }
  seeds="$here/tests/fuzz/seeds/${target#fuzz_}"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/artifacts"
  dict=()
  case "$target" in
    fuzz_jwt) ;;
    fuzz_html) dict=(-dict="$here/tests/fuzz/html.dict") ;;
    *) dict=(-dict="$here/tests/fuzz/records.dict") ;;
  esac
  "$build/$target" "$corpus" "$seeds" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$build/$target.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$build/${names[$i]}.log" | awk '{print $2}')
    echo "fuzz: ${names[$i]}: ${runs:-?} inputs, no finding"
  else
    echo "fuzz: ${names[$i]}: FINDING (artifacts in $build/artifacts)"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$build/${names[$i]}.log" | head -20
    status=1
  fi
done
exit $status
