#!/usr/bin/env bash
# Builds read_path_bench from an older commit, with this tree's benchmark source, for
# `read_path_bench --baseline`; prints the executable's path.
# Usage: bench/read_path/build-baseline.sh [COMMIT (default: main)] [DIR]
# The commit must have the read path the benchmark calls (decodeJson, ApiService::readEventPage
# and ArticleListState::summaries over the decoded document: since c94ac71).
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$root" rev-parse --short "${1:-main}")
dir=${2:-$root/build/read-path-baseline-$commit}
mkdir -p "$dir"
git -C "$root" archive "$commit" | tar -x -C "$dir"
cp "$root/bench/read_path_bench.cpp" "$dir/bench/read_path_bench.cpp"
# Built in <dir>/build as this tree is in build/, so ccache finds the objects it already holds.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$dir" -B "$dir/build" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log" >&2; exit 1; }
cmake --build "$dir/build" -j "${JOBS:-3}" --target read_path_bench >"$dir/build.log" 2>&1 ||
  { tail -50 "$dir/build.log" >&2; exit 1; }
echo "$dir/build/bench/read_path_bench"
