#!/usr/bin/env bash
# Two server instances over a PostgreSQL cluster of their own that goes away and comes back: while
# it is down, writes answer 503 "服务暂时不可用，请稍后重试" and /healthz 503; within 10 s of its return (and of a
# restart) both serve reads and writes again, and every write they acknowledged is there. Needs the
# test command's PostgreSQL (MIRELUNE_PG_ADDRESS; skipped, 77, without it), but restarts a cluster
# of its own.
set -euo pipefail
server=$1 cluster=$2
[ -n "${MIRELUNE_PG_ADDRESS:-}" ] || exit 77

work=$(mktemp -d)
chmod 755 "$work" # the cluster runs as postgres
pg=$work/pg
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; { wait "$pid"; } 2>/dev/null || true; done
  "$cluster" stop "$pg"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for n in a b; do echo "--- $n:"; tail -5 "$work/$n.err"; done >&2; exit 1; }

address=$("$cluster" start "$pg")
head -c 48 /dev/urandom | base64 | tr -d '\n' >"$work/jwt.key"
start_instance() { # name, extra flags...
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$server" --data "$work/$name" --db "$address" --jwt-secret-file "$work/jwt.key" \
    --backend 127.0.0.1:0 --content 127.0.0.1:0 --dispatch-interval 1 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q '^content: ' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^content: ' "$work/$name.out" || fail "instance $name did not start"
}
start_instance a --seed-demo --demo-phone 13866660002 --demo-password demo1234
start_instance b
ports=($(sed -n 's#^backend: http://127.0.0.1:##p' "$work/a.out" "$work/b.out"))

json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1], {'d': d}))" "$1"; }
# Prints the status, then the body, of a call: method port path [body].
call() {
  curl -sS -m 5 -o "$work/body" -w '%{http_code}\n' -X "$1" "http://127.0.0.1:$2$3" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' ${4:+--data "$4"} || echo 000
  cat "$work/body" 2>/dev/null; echo
}
event() { printf '{"title":"%s","description":null,"category":2,"solarYear":2031,"solarMonth":5,"solarDay":6,"lunarYear":null,"lunarMonth":null,"lunarDay":null,"repeatType":"NONE","repeatInterval":0,"status":"ACTIVE","reminderConfigs":[],"customDataList":[]}' "$1"; }

token=$(curl -sS "http://127.0.0.1:${ports[0]}/api/auth/login" -H 'Content-Type: application/json' \
  --data '{"username":"13866660002","password":"demo1234"}' | json "d['token']")
acknowledged=()
write() { # port title: sets status, and records the title when acknowledged
  status=$(call POST "$1" /api/event/create "$(event "$2")" | sed -n 1p)
  if [ "$status" = 200 ]; then acknowledged+=("$2"); fi
}
for port in "${ports[@]}"; do write "$port" "重启前$port"; [ "$status" = 200 ] || fail "a write before the restart failed"; done

# Down: writes and reads are refused with the message, nothing hangs.
"$cluster" down "$pg"
for port in "${ports[@]}"; do
  for path in "POST /api/event/create" "GET /api/event/getActive/page?page=0&size=10"; do
    read -r method url <<<"$path"
    out=$(call "$method" "$port" "$url" "$( [ "$method" = POST ] && event 库停了 )")
    [ "$(sed -n 1p <<<"$out")" = 503 ] || fail "$method on $port while the database is down: $out"
    grep -q '"message":"服务暂时不可用，请稍后重试"' <<<"$out" || fail "$method on $port: $out"
  done
  out=$(call GET "$port" /healthz)
  [ "$(sed -n 1p <<<"$out")" = 503 ] || fail "/healthz on $port while the database is down: $out"
done

# Back (then restarted while both are idle): both serve again within 10 s.
for how in up restart; do
  "$cluster" "$how" "$pg"
  back=$(date +%s%N)
  for port in "${ports[@]}"; do
    until write "$port" "$how后$port" && [ "$status" = 200 ] &&
      [ "$(call GET "$port" '/api/event/getActive/page?page=0&size=10' | sed -n 1p)" = 200 ] &&
      [ "$(call GET "$port" /healthz | sed -n 1p)" = 200 ]; do
      [ $(( ($(date +%s%N) - back) / 1000000 )) -lt 10000 ] || fail "instance on $port not serving 10 s after '$how'"
      sleep 0.2
    done
  done
  echo "after '$how': both serving within $(( ($(date +%s%N) - back) / 1000000 )) ms"
done

# Every acknowledged write is there, once.
for port in "${ports[@]}"; do
  listed=$(call GET "$port" '/api/event/getActive/page?page=0&size=100' | sed -n 2p)
  for title in "${acknowledged[@]}"; do
    [ "$(json "sum(e['title'] == '$title' for e in d['content'])" <<<"$listed")" = 1 ] ||
      fail "acknowledged '$title' not listed once by $port"
  done
done
echo "ok: ${#acknowledged[@]} acknowledged writes kept"
