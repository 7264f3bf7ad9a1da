#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, with the services the tests
# need: a private D-Bus session with an unlocked keyring, a private home directory and a throwaway
# PostgreSQL cluster.
set -euo pipefail
started=$(date +%s)
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRELUNE_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

home=$(mktemp -d)
pg=$(mktemp -d)
trap '"$root/scripts/pg-cluster.sh" stop "$pg"; rm -rf "$home" "$pg"' EXIT
# The server suite runs once more on PostgreSQL, in a throwaway cluster.
export MIRELUNE_PG_ADDRESS
MIRELUNE_PG_ADDRESS=$("$root/scripts/pg-cluster.sh" start "$pg")
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export MIRELUNE_CONSOLE_LOG=$build/console.log
rm -f "$MIRELUNE_CONSOLE_LOG"

# Everything but the fuzz run first, so its figures come quickly; then the fuzz run (label "fuzz"),
# whose clang build is made once in build/fuzz and reused.
status=0
dbus-run-session -- bash -c '
  eval "$(printf test | gnome-keyring-daemon --unlock --components=secrets)"
  export MIRELUNE_REQUIRE_KEYRING=1
  status=0
  t0=$(date +%s)
  ctest --test-dir "$0" --output-on-failure -j "$(nproc)" --timeout 300 -LE fuzz || status=1
  t1=$(date +%s)
  echo "tests without the fuzz run: $((t1 - t0)) s"
  ctest --test-dir "$0" --output-on-failure --timeout 1200 -L fuzz || status=1
  echo "fuzz run: $(( $(date +%s) - t1 )) s"
  exit $status
' "$build" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
echo "total (install check, build and tests): $(( $(date +%s) - started )) s"
exit $status
