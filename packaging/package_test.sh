#!/usr/bin/env bash
# The Debian packages as a user gets them: built from this build tree, unpacked into a throwaway
# root and checked by the validators, then run from the paths they installed: the server with its
# unit's command line and the packaged settings file, the client offscreen, once signed out (it
# reaches the sign-in screen) and once with the session the server gave at a sign-in over HTTP,
# kept in a keyring of the test's own (it loads the events from the server).
# Usage: package_test.sh BUILD_DIR BACKEND_ORIGIN
set -euo pipefail
build=$1
backend=$2
source=$(cd "$(dirname "$0")/.." && pwd)

# The client speaks to the origin built into it: in a network namespace of its own the test has
# that port to itself, whatever else runs on the machine. Where none can be made (a container
# without the right), the machine's own will do while nothing listens there.
if [ -z "${MIRELUNE_PACKAGE_TEST_NS:-}" ]; then
  if unshare -rn true 2>/dev/null; then
    MIRELUNE_PACKAGE_TEST_NS=1 exec unshare -rn "$0" "$@"
  fi
  for port in "${backend##*:}" 8481; do
    if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "SKIP: no network namespace (unshare -rn), and 127.0.0.1:$port is taken"
      exit 77
    fi
  done
else
  ip link set lo up
fi

tmp=$(mktemp -d)
server_pid=
lintian_pid=
cleanup() {
  if [ -n "$lintian_pid" ]; then kill "$lintian_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

echo "== packages"
# gzip: quicker to make than the packages' xz, and the same files.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
client_deb=$(echo "$tmp"/out/mirelune_*.deb)
server_deb=$(echo "$tmp"/out/mirelune-server_*.deb)
if [ ! -f "$client_deb" ] || [ ! -f "$server_deb" ]; then fail "packages missing: $(ls "$tmp/out")"; fi
root=$tmp/root
dpkg-deb -x "$client_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
dpkg-deb -f "$server_deb" Depends | grep -q adduser || fail "mirelune-server does not depend on adduser"
dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles | grep -qx /etc/mirelune/server.conf ||
  fail "server.conf is not a conffile"

app=io.github.mirelune.Mirelune
for file in usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$app.svg etc/mirelune/server.conf \
  lib/systemd/system/mirelune-server.service usr/share/doc/mirelune/copyright \
  usr/share/doc/mirelune-server/copyright usr/share/doc/mirelune-server/examples/nginx.conf; do
  [ -f "$root/$file" ] || fail "$file not installed"
done
for size in 16 22 24 32 48 64 128 256 512; do
  file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$app.png" | grep -q "PNG image data, $size x $size," ||
    fail "no $size px icon"
done
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
grep -q "^Name\[zh_CN\]=" "$root/usr/share/applications/$app.desktop" || fail "no Chinese name in the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$tmp/appstream.log" ||
  { cat "$tmp/appstream.log"; fail "appstreamcli validate"; }
# The screenshots the metainfo names are those in the repository.
for image in $(sed -n 's|.*<image[^>]*>https://raw.githubusercontent.com/[^/]*/[^/]*/[^/]*/\([^<]*\)</image>.*|\1|p' \
  "$root/usr/share/metainfo/$app.metainfo.xml"); do
  [ -f "$source/$image" ] || fail "the metainfo shows $image, which the repository lacks"
  shown=1
done
[ -n "${shown:-}" ] || fail "the metainfo shows no screenshot"
# lintian takes a while: it reads the packages while the rest runs.
lintian --fail-on error --tag-display-limit 0 "$client_deb" "$server_deb" >"$tmp/lintian.log" 2>&1 &
lintian_pid=$!

# Every program and library finds what it links in the installed tree, with no search path but
# its own place ($ORIGIN): nothing points back into the build tree.
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' || continue
  if path=$(readelf -d "$file" | grep -E 'R(UN)?PATH'); then
    echo "$path" | grep -qE '\[\$ORIGIN[^]:]*\]' || fail "${file#"$root"}: $path"
  fi
  if ldd "$file" | grep -q 'not found'; then fail "${file#"$root"}: $(ldd "$file" | grep 'not found')"; fi
done < <(find "$root" -type f -print0)

echo "== the server, as its unit starts it"
command=$(sed -n 's/^ExecStart=//p' "$root/lib/systemd/system/mirelune-server.service")
[ "$command" = "/usr/bin/mirelune-server --config /etc/mirelune/server.conf" ] || fail "ExecStart=$command"
grep -qx "data = /var/lib/mirelune" "$root/etc/mirelune/server.conf" || fail "the settings file keeps no data in /var/lib/mirelune"
read -r -a words <<<"$command"
words=("${words[@]/#\//$root/}")
# The state directory is the only option given anew; the demo account is made to sign in with.
options=(--data "$tmp/data" --seed-demo)
case "$backend" in
  http://127.0.0.1:8480) ;;
  http://127.0.0.1:*) options+=(--backend "${backend#http://}") ;;
  *) backend= ;; # built for a remote origin: the client cannot reach this server
esac
env -u MIRELUNE_DEMO_PHONE -u MIRELUNE_DEMO_PASSWORD -u MIRELUNE_JWT_SECRET \
  "${words[@]}" "${options[@]}" >"$tmp/server.out" 2>"$tmp/server.err" &
server_pid=$!
wait_for 20 grep -q "^demo account created" "$tmp/server.out" ||
  { cat "$tmp/server.out" "$tmp/server.err"; fail "the installed server did not start"; }
listening=$(sed -n 's/^backend: //p' "$tmp/server.out")
[ -z "$backend" ] || [ "$listening" = "$backend" ] || fail "server on $listening, client built for $backend"

curl -sS --max-time 10 -o "$tmp/login.json" -w '%{http_code}' -H 'Content-Type: application/json' \
  -d '{"username":"13800138000","password":"demo1234"}' "$listening/api/auth/login" >"$tmp/login.status"
[ "$(cat "$tmp/login.status")" = 200 ] || { cat "$tmp/login.json"; fail "sign-in answered $(cat "$tmp/login.status")"; }
token=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["token"])' "$tmp/login.json")
curl -sSf --max-time 10 -o "$tmp/me.json" -H "Authorization: Bearer $token" "$listening/api/auth/me" ||
  fail "the signed-in user was not answered"

echo "== the client, offscreen"
# The signed-in user the server named in the preference file and the token pair for the keyring,
# as the client keeps them.
python3 - "$tmp/login.json" "$tmp/me.json" "$tmp/Mirelune.ini" "$tmp/token.json" <<"EOF"
import datetime, json, sys
answer, user = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
text = json.dumps(user, ensure_ascii=False, separators=(",", ":"))
with open(sys.argv[3], "w", encoding="utf-8") as ini:
    ini.write("[General]\nuser=\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"\n")
# Saved now: the client counts the lifetime from "createdAt".
saved = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
token = {"accessToken": answer["token"], "refreshToken": answer["token"], "tokenType": answer["tokenType"],
         "expiresIn": answer["expiresIn"], "createdAt": saved}
open(sys.argv[4], "w").write(json.dumps(token))
EOF
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/home/run XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH QT_PLUGIN_PATH QML_IMPORT_PATH QML2_IMPORT_PATH DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=offscreen
export root tmp backend
# shellcheck disable=SC2016
dbus-run-session -- bash -euo pipefail -c '
  eval "$(printf test | gnome-keyring-daemon --unlock --components=secrets)"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  # Runs the installed client until grep -q "$2" finds a line in the file $3, for up to 30 s.
  run_client() {
    local name=$1 pattern=$2 file=$3 found=1
    QML_IMPORT_TRACE=1 "$root/usr/bin/mirelune" >"$tmp/$name.out" 2>"$tmp/$name.err" &
    local pid=$!
    for _ in $(seq 300); do
      if grep -q "$pattern" "$file"; then found=0; break; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # A QML warning names its file and line.
    if grep -E "qrc:/[^ ]+\.qml:[0-9]+|is not installed|Cannot load library" "$tmp/$name.err"; then
      fail "$name: QML warnings"
    fi
    if [ $found -ne 0 ]; then
      cat "$tmp/$name.out"
      grep -v "^qt.qml.import" "$tmp/$name.err" || true
      fail "$name: no \"$pattern\" in $file"
    fi
  }

  # Signed out: the sign-in screen is built.
  run_client signed-out "qrc:/Mirelune/[a-z/]*LoginScreen.qml" "$tmp/signed-out.err"
  [ -n "$backend" ] || exit 0

  # Signed in: the session the server gave, kept as the client keeps it.
  mkdir -p "$XDG_CONFIG_HOME/Mirelune"
  cp "$tmp/Mirelune.ini" "$XDG_CONFIG_HOME/Mirelune/"
  secret-tool store --label=Mirelune user token server Mirelune type plaintext <"$tmp/token.json"
  run_client signed-in "GET /api/event/getActive/page[^ ]* 200" "$tmp/server.err"
  if grep -q "无法访问系统凭据存储" "$tmp/signed-in.out"; then fail "the installed client found no keyring module"; fi
'
echo "== lintian"
status=0
wait "$lintian_pid" || status=$?
lintian_pid=
[ $status -eq 0 ] || { cat "$tmp/lintian.log"; fail "lintian found errors"; }
echo "== passed"
