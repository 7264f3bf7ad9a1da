#!/usr/bin/env bash
# Installs what is missing, builds, starts the reference server with a demo account and opens
# the client against it. With a desktop session the client uses its display and keyring; without
# a display it runs on a virtual one, with a throwaway keyring, watched and used from a browser or
# a VNC viewer on this machine. Closing the client or Ctrl+C stops everything this started.
#
# Settings (environment): MIRELUNE_BACKEND_PORT (8480), MIRELUNE_CONTENT_PORT (8481),
# MIRELUNE_WEB_PORT (6080, browser view), MIRELUNE_VNC_PORT (5900), MIRELUNE_DEMO_PHONE,
# MIRELUNE_DEMO_PASSWORD, MIRELUNE_BUILD_DIR, MIRELUNE_DATA_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRELUNE_BUILD_DIR:-$root/build}
data=${MIRELUNE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/mirelune-server}
backend_port=${MIRELUNE_BACKEND_PORT:-8480}
content_port=${MIRELUNE_CONTENT_PORT:-8481}
web_port=${MIRELUNE_WEB_PORT:-6080}
vnc_port=${MIRELUNE_VNC_PORT:-5900}
export MIRELUNE_DEMO_PHONE=${MIRELUNE_DEMO_PHONE:-13800138000}
export MIRELUNE_DEMO_PASSWORD=${MIRELUNE_DEMO_PASSWORD:-demo1234}

pids=()
scratch=$(mktemp -d)
cleanup() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
check_port() { # name, port, variable
  if port_busy "$2"; then
    echo "Port $2 ($1) is already in use on 127.0.0.1." >&2
    echo "Stop what uses it, or choose another port: $3=<port> $0" >&2
    exit 1
  fi
}
check_port "backend" "$backend_port" MIRELUNE_BACKEND_PORT
check_port "content site" "$content_port" MIRELUNE_CONTENT_PORT

"$root/scripts/install-deps.sh"
# The client's origins are build settings: build it for the chosen ports.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRELUNE_BACKEND_URL="http://127.0.0.1:$backend_port" \
  -DMIRELUNE_CONTENT_URL="http://127.0.0.1:$content_port" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mirelune mirelune-server

# Qt and the keyring want a private runtime directory; a bare shell often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -w "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi

mkdir -p "$data"
# Both consoles go to files (the server's carries the SMS codes): only their owner reads them.
log="$data/server.log"
client_log="$data/client.log"
(umask 077 && : >"$log" && : >"$client_log")
"$build/server/mirelune-server" --data "$data" --seed-demo \
  --backend "127.0.0.1:$backend_port" --content "127.0.0.1:$content_port" >"$log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  grep -q '^content: ' "$log" 2>/dev/null && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^content: ' "$log" || { echo "The reference server did not start; see $log" >&2; exit 1; }
for _ in $(seq 1 50); do grep -q '^demo account' "$log" && break; sleep 0.1; done
echo "Reference server running on 127.0.0.1:$backend_port and :$content_port."
demo_state=$(grep -m1 '^demo account' "$log" | cut -d: -f1 || true)

# The last lines on the console: where the logs are, then what a user needs to watch and sign in.
print_logs() {
  echo "Server log (SMS codes appear there): $log"
  echo "Client log: $client_log"
  echo "Ctrl+C stops the client, the server and everything else this started."
}
print_account() {
  if [ -n "$demo_state" ]; then
    echo "Demo account: phone $MIRELUNE_DEMO_PHONE, password $MIRELUNE_DEMO_PASSWORD ($demo_state)"
  else
    echo "The demo account could not be prepared; see $log" >&2
  fi
}

# A private session bus with an unlocked throwaway keyring, for a machine without a desktop session.
private_keyring() {
  local address
  address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$scratch/dbus.pid")
  pids+=("$(cat "$scratch/dbus.pid")")
  export DBUS_SESSION_BUS_ADDRESS=$address
  mkdir -p "$scratch/keyring"
  head -c 12 /dev/urandom | base64 | tr -d '\n' |
    XDG_DATA_HOME=$scratch/keyring gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.1
  done
  echo "The throwaway keyring did not start: this run keeps its session only until the client closes." >&2
}

secret_service_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
# A keyring of this user's that the desktop can open (GNOME Keyring or KWallet files).
user_keyring_exists() {
  local data=${XDG_DATA_HOME:-$HOME/.local/share}
  compgen -G "$data/keyrings/*.keyring" >/dev/null || compgen -G "$data/kwalletd/*.kwl" >/dev/null
}

client=("$build/host/mirelune")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    private_keyring
  elif ! secret_service_running && ! user_keyring_exists; then
    # Asked on this bus, a keyring daemon would start and open its own dialog to choose a password
    # for a new keyring. The client gets a private bus with a throwaway keyring instead; screen
    # readers still reach it through the desktop's accessibility bus.
    if [ -z "${AT_SPI_BUS_ADDRESS:-}" ]; then
      AT_SPI_BUS_ADDRESS=$(timeout 2 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p') || true
      [ -z "$AT_SPI_BUS_ADDRESS" ] || export AT_SPI_BUS_ADDRESS
    fi
    echo "No keyring is set up for this user: the client keeps its session in a throwaway one, until it closes."
    private_keyring
  fi
  "${client[@]}" >"$client_log" 2>&1 &
  pids+=($!)
  client_pid=$!
  print_logs
  print_account
  wait "$client_pid" || true
  exit 0
fi

echo "No display found: the client runs on a virtual display."
check_port "browser view" "$web_port" MIRELUNE_WEB_PORT
check_port "VNC" "$vnc_port" MIRELUNE_VNC_PORT
Xvfb -displayfd 4 -screen 0 400x800x24 -nolisten tcp 4>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$scratch/display")
private_keyring

# Only this machine may watch, and only with the password printed here.
vnc_password=$(head -c 9 /dev/urandom | base64 | tr -d '/+=' | head -c 8)
x11vnc -storepasswd "$vnc_password" "$scratch/vnc.pass" >/dev/null 2>&1
x11vnc -display "$DISPLAY" -rfbport "$vnc_port" -localhost -rfbauth "$scratch/vnc.pass" -forever -shared \
  -quiet -nopw -o "$scratch/x11vnc.log" >/dev/null 2>&1 &
pids+=($!)
websockify --web /usr/share/novnc "127.0.0.1:$web_port" "127.0.0.1:$vnc_port" >"$scratch/websockify.log" 2>&1 &
pids+=($!)

"${client[@]}" >"$client_log" 2>&1 &
pids+=($!)
client_pid=$!
echo
print_logs
echo "Open in a browser on this machine:"
echo "  http://127.0.0.1:$web_port/vnc.html?autoconnect=1&resize=remote&password=$vnc_password"
echo "or with a VNC viewer: 127.0.0.1:$vnc_port, password $vnc_password"
print_account
wait "$client_pid" || true
