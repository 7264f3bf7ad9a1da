#!/usr/bin/env bash
# Installs what is missing, builds, starts the reference server with a demo account and opens
# the client against it. Closing the client stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRELUNE_BUILD_DIR:-$root/build}
data=${MIRELUNE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/mirelune-server}
export MIRELUNE_DEMO_PHONE=${MIRELUNE_DEMO_PHONE:-13800138000}
export MIRELUNE_DEMO_PASSWORD=${MIRELUNE_DEMO_PASSWORD:-demo1234}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target mirelune mirelune-server

mkdir -p "$data"
log="$data/server.log"
"$build/server/mirelune-server" --data "$data" --seed-demo \
  --backend 127.0.0.1:8480 --content 127.0.0.1:8481 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  grep -q '^content: ' "$log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
echo "Reference server running (log: $log; SMS codes appear there)."
echo "Demo account: phone $MIRELUNE_DEMO_PHONE, password $MIRELUNE_DEMO_PASSWORD"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the client on a virtual X display."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/host/mirelune"
else
  "$build/host/mirelune"
fi
